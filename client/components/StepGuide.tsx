// The step counter, the strip of step buttons and the card of the viewed step. Which step is viewed,
// which may be opened and what the buttons do all come from the host view.
import { For, Show, type JSX } from "solid-js";
import { stepKey, type Step } from "../../model/records";
import { Icon } from "./Icon";
import { clampStepIndex, stepCounterLabel, stepNumberLabel, stepTypeLabel, stepTypeTone } from "./lesson-rules";
import { MarkdownView } from "./MarkdownView";
import { Pill } from "./Pill";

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

export function StepGuide(props: StepGuideProps): JSX.Element {
  const total = () => props.steps.length;
  const viewedIndex = () => clampStepIndex(props.viewingStepIndex, total());
  const isCompleted = (step: Step) =>
    props.lessonId !== undefined && (props.completedStepIds?.includes(stepKey(props.lessonId, step.step_id)) ?? false);

  return (
    <div class="flex flex-col min-h-0 overflow-y-auto h-full bg-(--color-surface)">
      <div class="flex items-center gap-2 px-4 pt-3 pb-2 flex-shrink-0">
        <Icon name="book-open" size={13} color="var(--color-teal)" />
        <span role="heading" aria-level={2} class="font-semibold text-[12px] fg">
          Step Guide
        </span>
        <Show when={total() > 0}>
          <Pill tone="muted" class="px-[8px] py-[1px] text-[10px]">
            {stepCounterLabel(props.viewingStepIndex, total())}
          </Pill>
        </Show>
        <span class="flex-1" />
        <Show
          when={props.isBehindLiveStep}
          fallback={
            <Show when={props.isLiveMode}>
              <LockPill text="Live step lock" tone="teal" />
            </Show>
          }
        >
          <LockPill text="Review mode" tone="gold" />
        </Show>
      </div>

      <Show
        when={total() > 0}
        fallback={
          <div class="px-4 pb-4">
            <div class="card bg-(--color-elevated) flex flex-col items-center justify-center gap-1 text-center px-4 py-6">
              <span class="font-semibold text-[14px] fg">No steps yet</span>
              <span class="text-[12px] fg-muted">This lesson does not have guided steps yet.</span>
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

function LockPill(props: { text: string; tone: "teal" | "gold" }): JSX.Element {
  return (
    <Pill tone={props.tone} class="pill-caps gap-1">
      <Icon name="lock" size={10} />
      {props.text}
    </Pill>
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
      class="step-button flex items-start gap-2 text-left flex-shrink-0 min-w-[180px] p-3 rounded-xl"
      disabled={props.locked}
      aria-current={props.viewed ? "step" : undefined}
      onClick={() => !props.locked && props.onClick()}
    >
      <span class="step-number font-mono font-semibold flex-shrink-0 rounded-md" data-step-number>
        {stepNumberLabel(props.index)}
      </span>
      <Show when={props.completed}>
        <Icon name="circle-check-big" size={10} color="var(--color-teal)" class="flex-shrink-0 mt-[4px]" />
      </Show>
      <Show when={props.locked}>
        <Icon name="lock" size={10} color="var(--color-fg-muted)" class="flex-shrink-0 mt-[4px]" />
      </Show>
      <span class="step-title font-semibold min-w-0 line-clamp-2">{props.step.title}</span>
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
  return (
    <article class="step-card flex flex-col gap-3 p-4" style={{ zoom: props.zoom }}>
      <div class="flex items-start justify-between gap-3">
        <div class="flex flex-col items-start gap-1.5 min-w-0">
          <span class="step-type pill-caps" data-step-type data-tone={stepTypeTone(props.step.type)}>
            {stepTypeLabel(props.step.type)}
          </span>
          <h3 class="font-semibold text-[16px] fg">{props.step.title}</h3>
        </div>
        <Show when={props.showReturnToLive}>
          <button
            type="button"
            class="teal-button flex-shrink-0 rounded-lg px-2.5 py-1 text-[11px]"
            onClick={() => props.onReturnToLive()}
          >
            Return to live
          </button>
        </Show>
      </div>

      <MarkdownView text={props.step.instructions} class="fg-secondary" />

      <Show when={props.step.starter_code}>
        {(code) => (
          <pre class="code-panel font-mono overflow-x-auto p-3 text-[12px] fg outlined rounded-[12px]" data-starter-code>
            {code()}
          </pre>
        )}
      </Show>

      <div class="flex items-center justify-between gap-2 pt-3">
        <button
          type="button"
          class="step-back font-semibold rounded-lg px-3 py-1.5 text-[12px]"
          disabled={!props.canGoBack}
          onClick={() => props.canGoBack && props.onGoBack()}
        >
          Back
        </button>
        <div class="flex items-center gap-2">
          <Show when={props.statusText}>
            <span class="text-[11px] fg-muted">{props.statusText}</span>
          </Show>
          <Show when={props.markComplete}>
            {(mark) => (
              <button type="button" class="teal-button rounded-lg px-2.5 py-1.5 text-[11px]" onClick={() => mark()()}>
                Mark complete
              </button>
            )}
          </Show>
          <Show when={props.canGoNext}>
            <button
              type="button"
              class="teal-button rounded-lg px-3 py-1.5 text-[12px] border-(--color-teal-a26)"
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
