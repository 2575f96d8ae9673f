// A floating rounded note over a view with an icon before its text: the instructor's notices and
// the line about the link to the cloud.
import { splitProps, type JSX } from "solid-js";
import { Icon, type IconName } from "./Icon";

export interface ToastProps extends JSX.HTMLAttributes<HTMLDivElement> {
  icon: IconName;
  iconColor: string;
}

export function Toast(props: ToastProps): JSX.Element {
  const [own, rest] = splitProps(props, ["icon", "iconColor", "class", "children"]);
  return (
    <div {...rest} class={`capsule toast ${own.class ?? ""}`}>
      <Icon name={own.icon} size={13} color={own.iconColor} class="flex-shrink-0" />
      {own.children}
    </div>
  );
}
