// The page's one classroom state, created on first use and never reset: what the views hand to the
// live classroom's model and to the recording replay, so a replay leaves its cursor and layout for
// the next visit of the class.
import { createClassroomState, type ClassroomState } from "./classroom-state";

export const classroomState: ClassroomState = createClassroomState();
