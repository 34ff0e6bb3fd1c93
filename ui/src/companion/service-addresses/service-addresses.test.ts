import { describe, expect, it } from "vitest";
import {
  accountPage,
  customizePage,
  identityQuery,
  loadoutAddress,
  loginPage,
  resolveBaseAddress,
} from "./service-addresses";

const identity = { deviceId: "mipo_0123456789abcdef0123456789abcdef", deviceKey: "k".repeat(64) };

describe("the base address", () => {
  it.each([
    { setting: "", base: "http://localhost:3004" },
    { setting: "/", base: "http://localhost:3004" },
    { setting: "https://mipo.example", base: "https://mipo.example" },
    { setting: "https://mipo.example/", base: "https://mipo.example" },
    // Only one "/" is dropped; the rest is the deployment's own business.
    { setting: "https://mipo.example//", base: "https://mipo.example/" },
    { setting: "https://mipo.example/pets/", base: "https://mipo.example/pets" },
  ])("$setting gives $base", ({ setting, base }) => {
    expect(resolveBaseAddress(setting)).toBe(base);
  });

  it("puts exactly one / between an address given with a trailing / and a page", () => {
    const base = resolveBaseAddress("https://mipo.example/");
    expect(accountPage(base)).toBe("https://mipo.example/account");
    expect(customizePage(base, identity)).toMatch(/^https:\/\/mipo\.example\/customize\?device=/);
  });
});

describe("requests and pages", () => {
  const base = "https://mipo.example";

  it("asks for the loadout at once until a version is known, then waits for a newer one", () => {
    expect(loadoutAddress(base, identity.deviceId, null)).toBe(
      `https://mipo.example/api/device/${identity.deviceId}/loadout`,
    );
    expect(loadoutAddress(base, identity.deviceId, 1712)).toBe(
      `https://mipo.example/api/device/${identity.deviceId}/loadout?wait=1&since=1712&timeout=9000`,
    );
  });

  it("carries the identity to the customize and login pages but not to the account page", () => {
    const query = `device=${identity.deviceId}&key=${identity.deviceKey}`;
    expect(customizePage(base, identity)).toBe(`${base}/customize?${query}`);
    expect(loginPage(base, identity)).toBe(`${base}/login?${query}`);
    expect(accountPage(base)).toBe(`${base}/account`);
  });

  it("percent-encodes an id or key with characters outside the unreserved set", () => {
    const odd = { deviceId: "mipo/ä b&c=d?#", deviceKey: "key+with/slash&more=" + "x".repeat(20) };
    expect(loadoutAddress(base, odd.deviceId, null)).toBe(
      `${base}/api/device/mipo%2F%C3%A4%20b%26c%3Dd%3F%23/loadout`,
    );
    expect(identityQuery(odd)).toBe(
      "device=mipo%2F%C3%A4%20b%26c%3Dd%3F%23&key=key%2Bwith%2Fslash%26more%3D" + "x".repeat(20),
    );
  });
});
