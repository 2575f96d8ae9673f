// The enrollment roster lives in the Realtime Database under `enrollments/{emailKey}`,
// one entry per student e-mail address: { fullAccess?: boolean, courseIds?: string[] }.
// Clients can never read it; only the functions below (through firebase-admin) do.

export const ENROLLMENTS_PATH = "enrollments";

// The copy of each roster entry that the security rules of both databases read, kept by
// the function syncCourseAccess under the entry's own key in the Realtime Database and
// in Cloud Firestore. No client can read or write it either.
export const COURSE_ACCESS_PATH = "course_access";

// What a Realtime Database key cannot hold, so cannot be a key of the copy's course map.
const FORBIDDEN_IN_DATABASE_KEYS = /[.$#[\]/\u0000-\u001f\u007f]/;

// Characters a Realtime Database key may not hold, plus the two used by the encoding
// itself ("%" and ","), so that distinct addresses always get distinct keys.
const ESCAPED_KEY_CHARACTERS = /[%,#$[\]/\u0000-\u001f\u007f]/g;

/** Canonical form of an address: surrounding white space removed, lower case. */
export function normaliseEmail(email) {
  return String(email).trim().toLowerCase();
}

/**
 * The roster key of an address: normalised, "." written as "," (the usual readable form,
 * e.g. "student@example,com"), and every other character a key may not hold percent-encoded.
 */
export function enrollmentKey(email) {
  return normaliseEmail(email)
    .replace(ESCAPED_KEY_CHARACTERS, (c) => "%" + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, "0"))
    .replaceAll(".", ",");
}

/**
 * The address a caller has proven, or null. An address counts only when the sign-in
 * service marks it verified: anyone can create an account that merely claims an address.
 */
export function verifiedEmailOf(token) {
  if (!token || token.email_verified !== true || typeof token.email !== "string") return null;
  const email = normaliseEmail(token.email);
  return email === "" ? null : email;
}

/**
 * The `StudentAccess` record for one roster entry (undefined or null when the address has none).
 * Malformed entries never widen access: a non-boolean `fullAccess` counts as false and only
 * string course ids are kept.
 */
export function studentAccessFromRoster(entry) {
  if (entry === null || typeof entry !== "object" || Array.isArray(entry)) {
    return { enrolled: false, fullAccess: false, courseIds: [] };
  }
  return {
    enrolled: true,
    fullAccess: entry.fullAccess === true,
    courseIds: courseIdsOf(entry.courseIds),
  };
}

// The database hands back arrays written as lists, but an edited entry may arrive as an
// object keyed by index; both are accepted, in key order.
function courseIdsOf(value) {
  if (value === null || typeof value !== "object") return [];
  const ids = Array.isArray(value) ? value : Object.keys(value).sort(byIndex).map((k) => value[k]);
  return [...new Set(ids.filter((id) => typeof id === "string" && id !== ""))];
}

function byIndex(a, b) {
  return Number(a) - Number(b) || (a < b ? -1 : a > b ? 1 : 0);
}

/**
 * The rules' copy of a roster entry: { fullAccess, courses: { <courseId>: true } }, or null
 * when the entry enrolls nobody. A map lets both rule languages look a course up by id.
 * Course ids a database key cannot hold are left out: such a course opens to nobody
 * through the rules (it could have no live session node either).
 */
export function courseAccessRecord(entry) {
  const access = studentAccessFromRoster(entry);
  if (!access.enrolled) return null;
  const courses = {};
  for (const id of access.courseIds) {
    if (!FORBIDDEN_IN_DATABASE_KEYS.test(id) && new TextEncoder().encode(id).length <= 768) courses[id] = true;
  }
  return { fullAccess: access.fullAccess, courses };
}
