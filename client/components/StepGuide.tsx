// The step counter, the strip of step buttons and the card of the viewed step. Which step is viewed,
// which may be opened and what the buttons do all come from the host view.
import { For, Show, type JSX } from "solid-js";
import { stepKey, type Step } from "../../model/records";
import { Icon } from "./Icon";
import { clampStepIndex, stepCounterLabel, stepNumberLabel, stepTypeLabel, stepTypeStyle } from "./lesson-rules";
import { MarkdownView } from "./MarkdownView";

export interface StepGuideProps {
  steps: readonly Step[];
  viewingStepIndex: number;
  /** Highest step index the student may open; buttons above it are locked. */
  allowedStepIndex: number;
  /** The step whose card is shown. */
  viewedStep: Step | null | undefined;
  onGoToStep: (index: number) => void;
  onGoBack: () => void;
  onGoNext: () => void;
  canGoBack: boolean;
  canGoNext: boolean;
  /** The viewed lesson's id: completion keys are "{lessonId}:{step_id}". */
  lessonId?: string;
  /** Progress keys of the completed steps. */
  completedStepIds?: readonly string[];
  /** Without it the card never shows "Mark complete". */
  onMarkComplete?: (step: Step) => void;
  isLiveMode?: boolean;
  isBehindLiveStep?: boolean;
  showReturnToLive?: boolean;
  onReturnToLive?: () => void;
  statusText?: string | null;
  /** Draws the step card larger or smaller; 1 by default. */
  zoom?: number;
}

const TEAL_BUTTON: JSX.CSSProperties = {
  color: "var(--color-teal)",
  background: "rgba(45,212,191,0.12)",
  border: "1px solid rgba(45,212,191,0.25)",
};

export function StepGuide(props: StepGuideProps): JSX.Element {
  const total = () => props.steps.length;
  const viewedIndex = () => clampStepIndex(props.viewingStepIndex, total());
  const isCompleted = (step: Step) =>
    props.lessonId !== undefined && (props.completedStepIds?.includes(stepKey(props.lessonId, step.step_id)) ?? false);

  return (
    <div class="flex flex-col min-h-0 overflow-y-auto" style={{ background: "var(--color-surface)", height: "100%" }}>
      <div class="flex items-center gap-2 px-4 pt-3 pb-2 flex-shrink-0">
        <Icon name="book-open" size={13} color="var(--color-teal)" />
        <span role="heading" aria-level={2} class="font-semibold" style={{ "font-size": "12px", color: "var(--color-fg)" }}>
          Step Guide
        </span>
        <Show when={total() > 0}>
          <span
            class="rounded-full"
            style={{
              "font-size": "10px",
              padding: "1px 8px",
              color: "var(--color-fg-muted)",
              background: "var(--color-elevated)",
              border: "1px solid var(--color-border)",
            }}
          >
            {stepCounterLabel(props.viewingStepIndex, total())}
          </span>
        </Show>
        <span class="flex-1" />
        <Show
          when={props.isBehindLiveStep}
          fallback={
            <Show when={props.isLiveMode}>
              <LockPill text="Live step lock" color="var(--color-teal)" border="rgba(45,212,191,0.3)" fill="var(--color-teal-dim)" />
            </Show>
          }
        >
          <LockPill text="Review mode" color="var(--color-gold)" border="rgba(251,191,36,0.28)" fill="rgba(251,191,36,0.08)" />
        </Show>
      </div>

      <Show
        when={total() > 0}
        fallback={
          <div class="px-4 pb-4">
            <div
              class="flex flex-col items-center justify-center gap-1 text-center px-4 py-6"
              style={{
                background: "var(--color-elevated)",
                border: "1px solid var(--color-border)",
                "border-radius": "12px",
              }}
            >
              <span class="font-semibold" style={{ "font-size": "14px", color: "var(--color-fg)" }}>
                No steps yet
              </span>
              <span style={{ "font-size": "12px", color: "var(--color-fg-muted)" }}>
                This lesson does not have guided steps yet.
              </span>
            </div>
          </div>
        }
      >
        <div class="flex flex-row gap-2 px-4 pb-3 overflow-x-auto flex-shrink-0">
          <For each={props.steps}>
            {(step, index) => (
              <StepButton
                step={step}
                index={index()}
                viewed={index() === viewedIndex()}
                locked={index() > props.allowedStepIndex}
                completed={isCompleted(step)}
                onClick={() => props.onGoToStep(index())}
              />
            )}
          </For>
        </div>

        <Show when={props.viewedStep} keyed>
          {(step) => (
            <div class="px-4 pb-4">
              <StepCard
                step={step}
                zoom={props.zoom ?? 1}
                showReturnToLive={props.showReturnToLive ?? false}
                onReturnToLive={() => props.onReturnToLive?.()}
                canGoBack={props.canGoBack}
                canGoNext={props.canGoNext}
                onGoBack={props.onGoBack}
                onGoNext={props.onGoNext}
                statusText={props.statusText}
                markComplete={props.onMarkComplete && !isCompleted(step) ? () => props.onMarkComplete?.(step) : undefined}
              />
            </div>
          )}
        </Show>
      </Show>
    </div>
  );
}

function LockPill(props: { text: string; color: string; border: string; fill: string }): JSX.Element {
  return (
    <span
      class="flex items-center gap-1 uppercase font-semibold rounded-full flex-shrink-0"
      style={{
        "font-size": "10px",
        "letter-spacing": "0.08em",
        padding: "2px 8px",
        color: props.color,
        border: `1px solid ${props.border}`,
        background: props.fill,
      }}
    >
      <Icon name="lock" size={10} />
      {props.text}
    </span>
  );
}

interface StepButtonProps {
  step: Step;
  index: number;
  viewed: boolean;
  locked: boolean;
  completed: boolean;
  onClick: () => void;
}

function StepButton(props: StepButtonProps): JSX.Element {
  return (
    <button
      type="button"
      class="flex items-start gap-2 text-left flex-shrink-0 min-w-[180px] p-3 rounded-xl"
      disabled={props.locked}
      aria-current={props.viewed ? "step" : undefined}
      onClick={() => !props.locked && props.onClick()}
      style={{
        "max-width": "240px",
        border: `1px solid ${props.viewed ? "rgba(45,212,191,0.34)" : "var(--color-border)"}`,
        background: props.viewed ? "var(--color-teal-dim)" : "var(--color-elevated)",
        opacity: props.locked ? 0.38 : 1,
        cursor: props.locked ? "default" : "pointer",
      }}
    >
      <span
        class="font-mono font-semibold flex-shrink-0 rounded-md"
        data-step-number
        style={{
          "font-size": "10px",
          padding: "2px 6px",
          background: props.viewed ? "rgba(45,212,191,0.16)" : "rgba(255,255,255,0.04)",
          color: props.viewed ? "var(--color-teal)" : "var(--color-fg-muted)",
        }}
      >
        {stepNumberLabel(props.index)}
      </span>
      <Show when={props.completed}>
        <Icon name="circle-check-big" size={10} color="var(--color-teal)" class="flex-shrink-0" style={{ "margin-top": "4px" }} />
      </Show>
      <Show when={props.locked}>
        <Icon name="lock" size={10} color="var(--color-fg-muted)" class="flex-shrink-0" style={{ "margin-top": "4px" }} />
      </Show>
      <span
        class="font-semibold min-w-0"
        style={{
          "font-size": "12px",
          color: props.viewed ? "var(--color-teal)" : "var(--color-fg)",
          display: "-webkit-box",
          "-webkit-line-clamp": 2,
          "-webkit-box-orient": "vertical",
          overflow: "hidden",
        }}
      >
        {props.step.title}
      </span>
    </button>
  );
}

interface StepCardProps {
  step: Step;
  zoom: number;
  showReturnToLive: boolean;
  onReturnToLive: () => void;
  canGoBack: boolean;
  canGoNext: boolean;
  onGoBack: () => void;
  onGoNext: () => void;
  statusText?: string | null;
  markComplete?: () => void;
}

function StepCard(props: StepCardProps): JSX.Element {
  const badge = () => stepTypeStyle(props.step.type);
  return (
    <article
      class="step-card flex flex-col gap-3 p-4"
      style={{ zoom: props.zoom, "border-radius": "16px", border: "1px solid var(--color-border)" }}
    >
      <div class="flex items-start justify-between gap-3">
        <div class="flex flex-col items-start gap-1.5 min-w-0">
          <span
            class="uppercase font-semibold rounded-full"
            data-step-type
            style={{
              "font-size": "10px",
              "letter-spacing": "0.08em",
              padding: "2px 8px",
              "min-height": "18px",
              color: badge().color,
              border: `1px solid ${badge().border}`,
              background: badge().background,
            }}
          >
            {stepTypeLabel(props.step.type)}
          </span>
          <h3 class="font-semibold" style={{ "font-size": "16px", color: "var(--color-fg)" }}>
            {props.step.title}
          </h3>
        </div>
        <Show when={props.showReturnToLive}>
          <button
            type="button"
            class="font-semibold cursor-pointer flex-shrink-0 rounded-lg px-2.5 py-1"
            style={{ "font-size": "11px", ...TEAL_BUTTON }}
            onClick={() => props.onReturnToLive()}
          >
            Return to live
          </button>
        </Show>
      </div>

      <MarkdownView text={props.step.instructions} style={{ color: "var(--color-fg-secondary)" }} />

      <Show when={props.step.starter_code}>
        {(code) => (
          <pre
            class="code-panel font-mono overflow-x-auto p-3"
            data-starter-code
            style={{
              "font-size": "12px",
              color: "var(--color-fg)",
              border: "1px solid var(--color-border)",
              "border-radius": "12px",
            }}
          >
            {code()}
          </pre>
        )}
      </Show>

      <div class="flex items-center justify-between gap-2 pt-3">
        <button
          type="button"
          class="font-semibold rounded-lg px-3 py-1.5"
          disabled={!props.canGoBack}
          onClick={() => props.canGoBack && props.onGoBack()}
          style={{
            "font-size": "12px",
            color: "var(--color-fg)",
            background: "var(--color-elevated)",
            border: "1px solid var(--color-border)",
            opacity: props.canGoBack ? 1 : 0.42,
            cursor: props.canGoBack ? "pointer" : "default",
          }}
        >
          Back
        </button>
        <div class="flex items-center gap-2">
          <Show when={props.statusText}>
            <span style={{ "font-size": "11px", color: "var(--color-fg-muted)" }}>{props.statusText}</span>
          </Show>
          <Show when={props.markComplete}>
            {(mark) => (
              <button
                type="button"
                class="font-semibold cursor-pointer rounded-lg px-2.5 py-1.5"
                style={{ "font-size": "11px", ...TEAL_BUTTON }}
                onClick={() => mark()()}
              >
                Mark complete
              </button>
            )}
          </Show>
          <Show when={props.canGoNext}>
            <button
              type="button"
              class="font-semibold cursor-pointer rounded-lg px-3 py-1.5"
              style={{
                "font-size": "12px",
                color: "var(--color-teal)",
                background: "rgba(45,212,191,0.12)",
                border: "1px solid rgba(45,212,191,0.26)",
              }}
              onClick={() => props.onGoNext()}
            >
              Next
            </button>
          </Show>
        </div>
      </div>
    </article>
  );
}
