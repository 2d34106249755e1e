import * as texts from "../generated/texts";
import * as commands from "../generated/commands";
import { errorText } from "../runtime/bridge";
import { setText } from "../runtime/elements";
import { withBusyButton } from "../runtime/busy-button";
import type { Panel } from "../runtime/panel";
import type { DoctorReport } from "../model/records";

// The card "诊断": the daemon's self-check, chiefly the measured latency to each TURN relay.

export function doctorText(report: DoctorReport | null): string {
  if (!report) return texts.doctor_not_run();
  const state = report.transport?.running === true ? texts.doctor_running() : texts.status_offline();
  const lines = [texts.doctor_data_plane({ state }), "", texts.doctor_relays_heading()];
  for (const relay of report.turn ?? []) {
    const latency = typeof relay.latencyMs === "number" ? `${relay.latencyMs} ms` : texts.doctor_unreachable();
    lines.push(texts.doctor_relay({ name: relay.name ?? "", host: relay.host ?? "", latency }));
  }
  return lines.join("\n");
}

export function renderDoctor(p: Panel): void {
  setText(p.el.doctorBody, doctorText(p.vm.doctorReport));
  p.el.doctorBody.classList.toggle("idle", !p.vm.doctorReport);
}

// A failed check keeps the last report on screen.
export async function runDoctor(p: Panel): Promise<void> {
  await withBusyButton(
    p.el.doctorBtn,
    async () => {
      try {
        p.vm.doctorReport = await commands.daemon_doctor<DoctorReport | null>();
        p.changes.announce("doctor");
      } catch (reason) {
        p.showToast(errorText(reason));
      }
    },
    { running: texts.checking(), idle: texts.doctor_recheck() },
  );
}

// The first visit of the page with a reachable daemon runs the check once per page life.
export function runDoctorOnFirstVisit(p: Panel): void {
  if (p.vm.doctorAutoRan || !p.vm.daemonReachable) return;
  p.vm.doctorAutoRan = true;
  void runDoctor(p);
}
