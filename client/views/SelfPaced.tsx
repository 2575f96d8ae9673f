// Placeholder for the course view at /courses/:courseId/learn; it already applies the course access
// rule, reads the lessons, shows the terminal column beside them and hands the terminal's session
// to the assistant chat.
import { createSignal, type JSX } from "solid-js";
import { CoursePlaceholder } from "./CoursePlaceholder";
import { TerminalPanel } from "../components/terminal/TerminalPanel";
import { TerminalTitleBar } from "../components/terminal/TerminalTitleBar";

export default function SelfPaced(): JSX.Element {
  const [ptyId, setPtyId] = createSignal<number>();
  return (
    <CoursePlaceholder selfPaced ptyId={ptyId()}>
      <div class="flex flex-col flex-1 min-w-0">
        <TerminalTitleBar />
        <div class="flex-1 min-h-0">
          <TerminalPanel onPtyId={setPtyId} />
        </div>
      </div>
    </CoursePlaceholder>
  );
}
