import { describe, expect, test } from "vitest";
import { commandNamesModule, commandsModule } from "../../generate-commands.mjs";

// The typed calls follow the native declarations: required arguments must be given, optional
// ones may be left out or null, and a declaration the panel could not call is refused.
describe("the generated command calls", () => {
  test("type each argument as the native check takes it", () => {
    const module = commandsModule([
      { name: "daemon_status", args: [] },
      {
        name: "daemon_service_mount",
        args: [
          { key: "name", type: "text", optional: false },
          { key: "localPort", type: "port", optional: false },
          { key: "externalPort", type: "port", optional: true },
        ],
      },
      { name: "app_settings_set", args: [{ key: "trayVisible", type: "boolean", optional: true }] },
    ]);
    expect(module).toContain(
      'export const daemon_status = <T = unknown>(): Promise<T> => invoke<T>("daemon_status");',
    );
    expect(module).toContain(
      "(args: { name: string; localPort: number; externalPort?: number | null }): Promise<T> => " +
        'invoke<T>("daemon_service_mount", args);',
    );
    expect(module).toContain("(args: { trayVisible?: boolean | null })");
  });

  test("name every command in one type, for the tables keyed by command", () => {
    const names = commandNamesModule([
      { name: "daemon_status", args: [] },
      { name: "app_settings_set", args: [] },
    ]);
    expect(names).toContain('export type CommandName = "daemon_status" | "app_settings_set";');
    expect(names).not.toContain("import");
    expect(() => commandNamesModule([{ name: "Daemon-Status", args: [] }])).toThrow(/unusable/);
  });

  test.each([
    [{ name: "Daemon-Status", args: [] }],
    [{ name: "x", args: [{ key: "a b", type: "text", optional: false }] }],
    [{ name: "x", args: [{ key: "a", type: "object", optional: false }] }],
  ])("refuses %j", (command) => {
    expect(() => commandsModule([command])).toThrow(/unusable/);
  });
});
