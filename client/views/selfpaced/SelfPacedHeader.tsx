// The self-paced player's header: the way back, the course, the viewed lesson, the course progress,
// the theme button, the mode pill and the assistant's launcher.
import type { JSX } from "solid-js";
import { BackButton } from "../../components/BackButton";
import { Icon } from "../../components/Icon";
import { Pill } from "../../components/Pill";
import { ThemeButton } from "../../components/ThemeButton";
import { ChatLauncher } from "../../components/chat/AssistantChat";
import type { ChatSession } from "../../components/chat/chat-session";
import { ProgressBar } from "./ProgressBar";

export interface SelfPacedHeaderProps {
  courseTitle: string | undefined;
  lessonTitle: string | undefined;
  coursePercent: number;
  onBack: () => void;
  chat: ChatSession;
}

export function SelfPacedHeader(props: SelfPacedHeaderProps): JSX.Element {
  return (
    <header data-region="header" class="app-header">
      <BackButton label="Back" onClick={props.onBack} />
      <span class="header-divider h-[20px]" />
      <div class="header-course max-w-[260px]" title={props.courseTitle || "Course"}>
        <Icon name="graduation-cap" size={13} color="var(--color-purple)" class="flex-shrink-0" />
        <span class="whitespace-nowrap overflow-hidden text-ellipsis">{props.courseTitle || "Course"}</span>
      </div>
      <span class="header-divider h-[20px]" />
      <h1 class="header-title">{props.lessonTitle ?? ""}</h1>
      <div class="flex items-center flex-shrink-0 gap-[8px]" title="Course progress">
        <ProgressBar percent={props.coursePercent} width="80px" height="4px" label="Course progress" />
        <span class="font-semibold text-[10px] fg-muted" data-course-percent>
          {props.coursePercent}%
        </span>
      </div>
      <ThemeButton class="size-[28px]" />
      <Pill tone="purple" class="gap-[5px] px-[10px] py-[3px] text-[11px] font-semibold">
        <Icon name="graduation-cap" size={11} />
        Self-paced
      </Pill>
      <ChatLauncher chat={props.chat} />
    </header>
  );
}
