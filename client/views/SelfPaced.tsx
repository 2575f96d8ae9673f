// Placeholder for the course view at /courses/:courseId/learn; it already applies the course access rule.
import type { JSX } from "solid-js";
import { CoursePlaceholder } from "./CoursePlaceholder";

export default function SelfPaced(): JSX.Element {
  return <CoursePlaceholder selfPaced />;
}
