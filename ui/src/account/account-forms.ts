import { accountClaimUrl } from "../runtime/config";
import { errorText, openUrl } from "../runtime/bridge";
import { withBusyButton } from "../runtime/busy-button";
import { setVisible } from "../runtime/elements";
import type { Panel } from "../runtime/panel";
import { refreshDaemonStatus } from "../polls/refresh";
import { applyPageGate } from "../runtime/pages";
import { renderAccountCard } from "./account-card";
import type { UnendedSession } from "../model/unended-session";
import { forgetDaemonSession } from "../session/daemon-session";
import { endEverySession, endPanelSession } from "../session/panel-session";
import { forgetLoginQr } from "../pairing/login-qr";
import { SIGN_IN_AGAIN } from "../pairing/qr-gate";
import { signIn } from "./sign-in";

// The two sign-in forms (the settings card and the QR gate on the home page), sign-out and the
// link to where accounts are handed out.

interface SignInForm {
  email: HTMLInputElement;
  password: HTMLInputElement;
  button: HTMLButtonElement;
  succeeded: (p: Panel, email: string) => void;
}

async function submit(p: Panel, form: SignInForm): Promise<void> {
  const email = form.email.value.trim();
  const password = form.password.value;
  if (!email || !password) {
    p.showToast("请输入邮箱和密码");
    return;
  }
  await withBusyButton(
    form.button,
    async () => {
      try {
        if (!(await signIn(p, email, password))) return;
        // Signed in, but the daemon's login lapses: the QR area goes on asking.
        if (p.vm.daemonBindingLapses) p.showToast(SIGN_IN_AGAIN);
        else form.succeeded(p, p.vm.signedInEmail ?? email);
      } catch (reason) {
        p.showToast(`登录失败：${errorText(reason)}`);
      }
    },
    { running: "登录中…", idle: "登录" },
  );
  renderAccountCard(p);
}

function wireForm(p: Panel, form: SignInForm): void {
  form.button.addEventListener("click", () => void submit(p, form));
  form.password.addEventListener("keydown", (event) => {
    // A sign-in already running from this form keeps its button disabled; Enter waits for it too.
    if (event.key === "Enter" && !form.button.disabled) void submit(p, form);
  });
}

// Signed out here in any case. When the backend did not end the account's sessions, the user is
// told that they (the daemon's too) still live, and the card offers to try again.
export async function signOut(p: Panel): Promise<void> {
  p.vm.signOuts += 1;
  let unended: UnendedSession | null;
  try {
    unended = await endPanelSession();
  } catch (reason) {
    p.showToast(`退出登录失败：${errorText(reason)}`);
    return;
  }
  forgetDaemonSession();
  p.vm.signedInEmail = null;
  p.vm.unendedSession = unended;
  p.changes.announce("account");
  forgetLoginQr(p);
  p.el.homePassword.value = "";
  p.showToast(
    unended
      ? "已在本机退出登录，但未能在服务端结束此账号的其他会话（包括后台服务的会话），它们仍然有效，请稍后重试"
      : "已退出登录（配置保留，重新登录即可恢复）",
  );
  applyPageGate(p);
  renderAccountCard(p);
  await refreshDaemonStatus(p);
}

async function retryEndingSessions(p: Panel): Promise<void> {
  const session = p.vm.unendedSession;
  if (!session) return;
  await withBusyButton(
    p.el.signOutRetry,
    async () => {
      const still = await endEverySession(session);
      // A sign-out meanwhile has the newer word.
      if (p.vm.unendedSession !== session) return;
      p.vm.unendedSession = still;
      p.showToast(still ? "仍未能在服务端结束此账号的会话，请检查网络后重试" : "已在服务端结束此账号的全部会话（包括后台服务的会话）");
    },
    { running: "正在结束会话…", idle: "重试结束会话" },
  );
  renderAccountCard(p);
}

export function wireAccount(p: Panel): void {
  const { el } = p;
  wireForm(p, {
    email: el.authEmailInput,
    password: el.authPasswordInput,
    button: el.login,
    succeeded: (p, email) => p.showToast(`已登录 ${email}，设备已绑定账号`),
  });
  wireForm(p, {
    email: el.homeEmail,
    password: el.homePassword,
    button: el.homeLogin,
    succeeded: (p, email) => {
      setVisible(p.el.qrGate, false);
      p.showToast(`已登录 ${email}，手机扫码即可连接`);
    },
  });
  el.logout.addEventListener("click", () => void signOut(p));
  el.signOutRetry.addEventListener("click", () => void retryEndingSessions(p));
  el.linkClaim.addEventListener("click", () => {
    openUrl(accountClaimUrl).catch((reason) => p.showToast(errorText(reason)));
  });
}
