// Reading and changing one field of a document by its path, without touching
// the input: every change returns new maps along the path and shares the rest.

import type { Fields, Value } from "./values.ts";

export function getField(fields: Fields, path: string[]): Value | undefined {
  let current: Value | undefined = { mapValue: { fields } };
  for (const name of path) {
    if (!current || !("mapValue" in current)) return undefined;
    current = current.mapValue.fields?.[name];
  }
  return current;
}

/** Sets the field at `path`, turning any non-map value on the way into a map. */
export function setField(fields: Fields, path: string[], value: Value): Fields {
  const [head, ...rest] = path;
  if (rest.length === 0) return { ...fields, [head]: value };
  const child = fields[head];
  const childFields = child && "mapValue" in child ? (child.mapValue.fields ?? {}) : {};
  return { ...fields, [head]: { mapValue: { fields: setField(childFields, rest, value) } } };
}

/** Removes the field at `path`; a missing field or a non-map on the way leaves everything as it was. */
export function deleteField(fields: Fields, path: string[]): Fields {
  const [head, ...rest] = path;
  if (!(head in fields)) return fields;
  if (rest.length === 0) {
    const others = { ...fields };
    delete others[head];
    return others;
  }
  const child = fields[head];
  if (!("mapValue" in child)) return fields;
  return { ...fields, [head]: { mapValue: { fields: deleteField(child.mapValue.fields ?? {}, rest) } } };
}

/**
 * Applies an update with a field mask: each masked path takes its value from
 * `input`, or is removed when `input` has none; unmasked fields stay as stored.
 */
export function applyFieldMask(stored: Fields, input: Fields, mask: string[][]): Fields {
  let result = stored;
  for (const path of mask) {
    const value = getField(input, path);
    result = value === undefined ? deleteField(result, path) : setField(result, path, value);
  }
  return result;
}

/** Keeps only the listed paths (a read mask or a query projection). */
export function projectFields(fields: Fields, paths: string[][]): Fields {
  let result: Fields = {};
  for (const path of paths) {
    const value = getField(fields, path);
    if (value !== undefined) result = setField(result, path, value);
  }
  return result;
}
