import { describe, expect, it } from "vitest";
import {
  conversationHistory,
  escalationAuthor,
  escalationLessonId,
  inputBoxSize,
  isSendKey,
  lastQuestion,
  lessonContext,
  withWorkingDirectory,
  type ChatMessage,
} from "./chat-text";

describe("context text", () => {
  it.each([
    { name: "course alone", title: "Python", lesson: null, cwd: undefined, text: "Course: Python" },
    { name: "no course title", title: undefined, lesson: undefined, cwd: undefined, text: "Course: " },
    {
      name: "with a lesson",
      title: "Python",
      lesson: { title: "Loops", description: "for and while" },
      cwd: undefined,
      text: "Course: Python\nLesson: Loops\nDescription: for and while",
    },
    {
      name: "a lesson without title or description",
      title: "",
      lesson: {},
      cwd: undefined,
      text: "Course: \nLesson: \nDescription: ",
    },
    {
      name: "with a lesson and the working directory",
      title: "Python",
      lesson: { title: "Loops", description: "for and while" },
      cwd: "/home/ann/course",
      text: "Course: Python\nLesson: Loops\nDescription: for and while\nStudent's current working directory: /home/ann/course",
    },
    {
      name: "without a lesson, with the working directory",
      title: "Python",
      lesson: null,
      cwd: "/tmp",
      text: "Course: Python\nStudent's current working directory: /tmp",
    },
  ])("$name", ({ title, lesson, cwd, text }) => {
    expect(withWorkingDirectory(lessonContext(title, lesson), cwd)).toBe(text);
  });
});

describe("conversation", () => {
  const messages: ChatMessage[] = [
    { role: "user", text: "q1" },
    { role: "assistant", text: "a1" },
    { role: "escalated", text: "sent" },
    { role: "user", text: "q2" },
  ];

  it("is every message but the escalation notices, in order", () => {
    expect(conversationHistory(messages)).toEqual([
      { role: "user", content: "q1" },
      { role: "assistant", content: "a1" },
      { role: "user", content: "q2" },
    ]);
  });

  it("finds the latest question, not a later answer or notice", () => {
    expect(lastQuestion([...messages, { role: "assistant", text: "a2" }, { role: "escalated", text: "sent" }])).toBe("q2");
    expect(lastQuestion([{ role: "assistant", text: "hello" }])).toBe(undefined);
  });
});

describe("escalation", () => {
  it.each([
    { host: "live-lesson", lesson: { id: "viewed" }, id: "live-lesson" },
    { host: undefined, lesson: { id: "viewed" }, id: "viewed" },
    { host: "", lesson: { id: "viewed" }, id: "viewed" },
    { host: null, lesson: null, id: "unknown" },
  ])("lesson id from host $host and lesson $lesson.id", ({ host, lesson, id }) => {
    expect(escalationLessonId(host, lesson)).toBe(id);
  });

  it.each([
    { user: { uid: "u1", email: "ann@example.com" }, author: { uid: "u1", displayName: "ann@example.com" } },
    { user: { uid: "u1", email: null }, author: { uid: "u1", displayName: "Student" } },
    { user: null, author: { uid: "anon", displayName: "Student" } },
  ])("author of $user.uid", ({ user, author }) => {
    expect(escalationAuthor(user)).toEqual(author);
  });
});

describe("input box", () => {
  it.each([
    { content: 33, height: 33, scrolls: false },
    { content: 80, height: 80, scrolls: false },
    { content: 81, height: 80, scrolls: true },
    { content: 400, height: 80, scrolls: true },
  ])("content $content px tall", ({ content, height, scrolls }) => {
    expect(inputBoxSize(content)).toEqual({ height, scrolls });
  });

  it.each([
    { key: "Enter", shiftKey: false, isComposing: false, sends: true },
    { key: "Enter", shiftKey: true, isComposing: false, sends: false },
    { key: "Enter", shiftKey: false, isComposing: true, sends: false },
    { key: "a", shiftKey: false, isComposing: false, sends: false },
  ])("$key, shift $shiftKey, composing $isComposing", ({ sends, ...event }) => {
    expect(isSendKey(event)).toBe(sends);
  });
});
