import { afterEach, describe, expect, it } from "vitest";
import { localConsoleUrl } from "../../src/model/connection-info";
import { formatBytes, formatUptime } from "../../src/model/format";
import { compareVersions } from "../../src/model/versions";

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1280, "1.3 KB"],
    [1_048_575, "1024.0 KB"],
    [1_048_576, "1.0 MB"],
    [1_572_864, "1.5 MB"],
    [1_073_741_823, "1024.0 MB"],
    [1_073_741_824, "1.00 GB"],
    [1_610_612_736, "1.50 GB"],
    [Number.NaN, "0 B"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});

describe("formatUptime", () => {
  it.each<[unknown, string]>([
    [0, "0 秒"],
    [59.9, "59 秒"],
    [60, "1 分钟"],
    [3599, "59 分钟"],
    [3600, "1 小时 0 分钟"],
    [90_061, "25 小时 1 分钟"],
    [-1, "—"],
    [Number.POSITIVE_INFINITY, "—"],
    [undefined, "—"],
    ["60", "—"],
  ])("%s seconds read %s", (seconds, text) => {
    expect(formatUptime(seconds)).toBe(text);
  });
});

describe("numbers in English", () => {
  afterEach(() => {
    delete window.roamdeskLanguage;
  });

  // Intl groups thousands and keeps the decimals; a unit follows its number as in Chinese.
  it.each([
    { name: "1023 bytes", format: () => formatBytes(1023), text: "1,023 B" },
    { name: "1048575 bytes", format: () => formatBytes(1_048_575), text: "1,024.0 KB" },
    { name: "1572864 bytes", format: () => formatBytes(1_572_864), text: "1.5 MB" },
    { name: "1610612736 bytes", format: () => formatBytes(1_610_612_736), text: "1.50 GB" },
    { name: "an uptime of 59.9 s", format: () => formatUptime(59.9), text: "59 s" },
    { name: "an uptime of 3599 s", format: () => formatUptime(3599), text: "59 min" },
    { name: "an uptime of 4500061 s", format: () => formatUptime(4_500_061), text: "1,250 h 1 min" },
  ])("$name reads $text", ({ format, text }) => {
    window.roamdeskLanguage = "en";
    expect(format()).toBe(text);
  });
});

describe("compareVersions", () => {
  it.each([
    ["2.0.0-beta.9", "2.0.0-beta.11", -1],
    ["2.0.0-beta", "2.0.0-beta.11", -1],
    ["2.0.0-beta.11", "2.0.0", -1],
    ["v1.9.3", "2.0.0-beta.11", -1],
    ["dev", "2.0.0-beta.11", -1],
    ["", "2.0.0-beta.11", -1],
    ["2.0.0-beta.11", "2.0.0-beta.11", 0],
    [" v2.0.0-beta.11 ", "2.0.0-beta.11", 0],
    ["2.0.0", "2.0.0-beta.11", 1],
    ["2.0.0-beta.11", "dev", 1],
    ["10.0.0", "9.99.99", 1],
    ["1.0.0-alpha.1", "1.0.0-alpha.beta", -1],
    ["1.0.0-alpha", "1.0.0-1", 1],
    ["1.0.0-rc.1", "1.0.0-beta.2", 1],
    ["1.0.0-beta.011", "1.0.0-beta.11", 0],
    ["99999999999999999999.0.0", "99999999999999999998.0.0", 1],
    ["1.0", "1.0.0", -1],
    ["1.0.0-be_ta", "1.0.0", -1],
    ["abc", "abd", -1],
    ["abd", "abc", 1],
  ])("%s against %s gives %d", (a, b, order) => {
    expect(compareVersions(a, b)).toBe(order);
  });
});

describe("localConsoleUrl", () => {
  it.each([
    [null, "http://localhost:3001"],
    [{}, "http://localhost:3001"],
    [{ ui: { port: 4100 } }, "http://localhost:4100"],
    [{ ui: { port: 4100, autoLoginToken: "" } }, "http://localhost:4100"],
    [{ ui: { autoLoginToken: "a-b_c.d!e~f*g'h(i)j" } }, "http://localhost:3001/api/auth/auto?ticket=a-b_c.d!e~f*g'h(i)j"],
    [{ ui: { port: 3002, autoLoginToken: "x/y+z=&?é 票" } }, "http://localhost:3002/api/auth/auto?ticket=x%2Fy%2Bz%3D%26%3F%C3%A9%20%E7%A5%A8"],
  ])("config %j gives %s", (config, url) => {
    expect(localConsoleUrl(config)).toBe(url);
  });
});
