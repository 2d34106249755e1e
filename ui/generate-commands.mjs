// Writes src/generated/commands.ts, one typed function per native command, and
// src/generated/command-names.ts, the type of their names (for tables keyed by command, which
// import nothing above the model), from the declarations the native build prints
// (src/app/print_commands.cpp), so that a misspelt command or argument fails the panel's type
// check instead of a click.
//
//   node generate-commands.mjs <commands.json>
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const modulePath = path.join(here, "src/generated/commands.ts");
const namesPath = path.join(here, "src/generated/command-names.ts");
const NAME = /^[a-z][a-z0-9_]*$/;
const KEY = /^[a-z][A-Za-z0-9]*$/;
const TYPES = { text: "string", boolean: "boolean", port: "number", count: "number" };

function argsType(args) {
  const members = args.map(({ key, type, optional }) => {
    if (!KEY.test(key) || !(type in TYPES)) throw new Error(`unusable argument ${JSON.stringify({ key, type })}`);
    return optional ? `${key}?: ${TYPES[type]} | null` : `${key}: ${TYPES[type]}`;
  });
  return `{ ${members.join("; ")} }`;
}

export function commandsModule(commands) {
  const lines = [
    "// Generated from the native command declarations by ui/generate-commands.mjs; do not edit.",
    'import { invoke } from "../runtime/bridge";',
    "",
  ];
  for (const { name, args } of commands) {
    if (!NAME.test(name)) throw new Error(`unusable command name ${JSON.stringify(name)}`);
    lines.push(
      args.length === 0
        ? `export const ${name} = <T = unknown>(): Promise<T> => invoke<T>("${name}");`
        : `export const ${name} = <T = unknown>(args: ${argsType(args)}): Promise<T> => invoke<T>("${name}", args);`,
    );
  }
  return lines.join("\n") + "\n";
}

export function commandNamesModule(commands) {
  for (const { name } of commands) {
    if (!NAME.test(name)) throw new Error(`unusable command name ${JSON.stringify(name)}`);
  }
  const names = commands.map(({ name }) => JSON.stringify(name)).join(" | ") || "never";
  return [
    "// Generated from the native command declarations by ui/generate-commands.mjs; do not edit.",
    `export type CommandName = ${names};`,
  ].join("\n") + "\n";
}

// Rewritten only when it changes, so an unchanged surface rebuilds nothing.
function writeIfChanged(file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  if (!fs.existsSync(file) || fs.readFileSync(file, "utf8") !== text) fs.writeFileSync(file, text);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const commands = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
  writeIfChanged(modulePath, commandsModule(commands));
  writeIfChanged(namesPath, commandNamesModule(commands));
}
