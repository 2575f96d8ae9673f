// Runs a function in a task of its own, after whatever the page has waiting (keys, clicks, a
// frame), without the delay of a timer: browsers hold a timer set from inside a chain of timers
// back by 4 ms, which after every slice of terminal output would cost a tenth of the widget's pace.

const channel = typeof MessageChannel === "function" ? new MessageChannel() : undefined;
const waiting: (() => void)[] = [];

if (channel) {
  channel.port1.onmessage = () => waiting.shift()?.();
}

export function nextTask(run: () => void): void {
  if (!channel) {
    setTimeout(run, 0);
    return;
  }
  waiting.push(run);
  channel.port2.postMessage(null);
}
