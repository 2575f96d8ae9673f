// Placeholder for the course view at /courses/:courseId/live; it already applies the course access rule.
import type { JSX } from "solid-js";
import { CoursePlaceholder } from "./CoursePlaceholder";

export default function Classroom(): JSX.Element {
  return <CoursePlaceholder />;
}
