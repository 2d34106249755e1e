import * as texts from "../generated/texts";
import { errorText } from "../runtime/bridge";
import { drawList, setText, setVisible } from "../runtime/elements";
import type { Panel } from "../runtime/panel";
import { initialPhonesCard, joinedText, phoneName, type PhoneList } from "../model/phones";
import { readActivePhones } from "./phones-backend";

// The settings card "已接入的手机", shown while signed in: the account's active phones, newest
// first. The list is read when the settings page opens, when a phone joins and after every phone
// was signed out; a read that fails empties it and says so, so an old list never passes for the
// current one.

export async function readPhones(p: Panel): Promise<void> {
  if (p.vm.signedInEmail === null) return;
  const read = ++p.vm.phones.reads;
  let list: PhoneList;
  try {
    list = { state: "read", phones: await readActivePhones() };
  } catch (reason) {
    list = { state: "failed", error: errorText(reason) };
  }
  // A later read, or another account, came meanwhile.
  if (read !== p.vm.phones.reads) return;
  p.vm.phones.list = list;
  p.changes.announce("phones");
}

// Another account, or none: the list of the last one goes, along with an open confirmation.
export function phonesAccountChanged(p: Panel): void {
  const { reads, signingOut } = p.vm.phones;
  p.vm.phones = { ...initialPhonesCard(), reads: reads + 1, signingOut };
  p.changes.announce("phones");
  if (p.vm.activeTab === "settings") void readPhones(p);
}

function noteText(list: PhoneList): string | null {
  if (list.state === "unread") return texts.loading();
  if (list.state === "failed") return texts.phones_list_failed({ error: list.error });
  return list.phones.length === 0 ? texts.phones_none() : null;
}

function phoneRow(doc: Document, name: string, joined: string): HTMLElement {
  const row = doc.createElement("div");
  row.className = "phone-row";
  const label = doc.createElement("span");
  label.textContent = name;
  const time = doc.createElement("span");
  time.className = "muted";
  time.textContent = joined;
  row.append(label, time);
  return row;
}

function renderPhoneList(p: Panel, now: number): void {
  const { list } = p.vm.phones;
  const doc = p.el.phoneList.ownerDocument;
  const locale = doc.documentElement.lang || "zh-CN";
  const rows = (list.state === "read" ? list.phones : []).map((phone) => [phoneName(phone.label), joinedText(phone.joinedAt, now, locale)]);
  drawList(p.el.phoneList, rows, () => rows.map(([name, joined]) => phoneRow(doc, name, joined)));
}

export function renderPhonesCard(p: Panel): void {
  const { vm, el } = p;
  setVisible(el.phonesCard, vm.signedInEmail !== null);
  renderPhoneList(p, Date.now());
  const note = noteText(vm.phones.list);
  setText(el.phonesNote, note ?? "");
  setVisible(el.phonesNote, note !== null);
  setVisible(el.phonesConfirmBox, vm.phones.confirming);
  setVisible(el.phonesSignOut, !vm.phones.confirming);
  setText(el.phonesConfirmError, vm.phones.confirmError ?? "");
  setVisible(el.phonesConfirmError, vm.phones.confirmError !== null);
  el.phonesCancel.disabled = vm.phones.signingOut;
}
