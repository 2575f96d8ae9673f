// The `getStudentAccess` callable on the page's Cloud Functions handle, loaded with the first
// access check so the Functions SDK is not part of the page's first load.
import { httpsCallable } from "firebase/functions";
import { functions } from "../data/functions";
import type { StudentAccess } from "./access";

const getStudentAccess = httpsCallable<void, StudentAccess | null>(functions, "getStudentAccess");

export async function callGetStudentAccess(): Promise<StudentAccess | null> {
  return (await getStudentAccess()).data;
}
