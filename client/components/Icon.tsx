// Lucide icons by name, as the views refer to them. Each icon is imported on its own so the
// bundle carries only the icons listed here; add a name here before using it in a view.
import { splitProps, type JSX } from "solid-js";
import { Dynamic } from "solid-js/web";
import type { LucideIcon, LucideProps } from "lucide-solid";
import ArrowLeftIcon from "lucide-solid/icons/arrow-left";
import ArrowRightIcon from "lucide-solid/icons/arrow-right";
import ArrowUpIcon from "lucide-solid/icons/arrow-up";
import BellIcon from "lucide-solid/icons/bell";
import BellOffIcon from "lucide-solid/icons/bell-off";
import BookOpenIcon from "lucide-solid/icons/book-open";
import CheckIcon from "lucide-solid/icons/check";
import ChevronDownIcon from "lucide-solid/icons/chevron-down";
import ChevronRightIcon from "lucide-solid/icons/chevron-right";
import ChevronUpIcon from "lucide-solid/icons/chevron-up";
import CircleCheckBigIcon from "lucide-solid/icons/circle-check-big";
import CodeIcon from "lucide-solid/icons/code";
import CopyIcon from "lucide-solid/icons/copy";
import ExternalLinkIcon from "lucide-solid/icons/external-link";
import GraduationCapIcon from "lucide-solid/icons/graduation-cap";
import LinkIcon from "lucide-solid/icons/link";
import LockIcon from "lucide-solid/icons/lock";
import LogOutIcon from "lucide-solid/icons/log-out";
import Maximize2Icon from "lucide-solid/icons/maximize-2";
import MessageCircleIcon from "lucide-solid/icons/message-circle";
import MinusIcon from "lucide-solid/icons/minus";
import MoonIcon from "lucide-solid/icons/moon";
import PauseIcon from "lucide-solid/icons/pause";
import PlayIcon from "lucide-solid/icons/play";
import PlusIcon from "lucide-solid/icons/plus";
import RadioIcon from "lucide-solid/icons/radio";
import SendIcon from "lucide-solid/icons/send";
import SunIcon from "lucide-solid/icons/sun";
import TerminalIcon from "lucide-solid/icons/terminal";
import Volume2Icon from "lucide-solid/icons/volume-2";
import VolumeXIcon from "lucide-solid/icons/volume-x";
import WifiIcon from "lucide-solid/icons/wifi";
import WifiOffIcon from "lucide-solid/icons/wifi-off";
import XIcon from "lucide-solid/icons/x";

const ICONS = {
  "arrow-left": ArrowLeftIcon,
  "arrow-right": ArrowRightIcon,
  "arrow-up": ArrowUpIcon,
  "bell": BellIcon,
  "bell-off": BellOffIcon,
  "book-open": BookOpenIcon,
  "check": CheckIcon,
  "chevron-down": ChevronDownIcon,
  "chevron-right": ChevronRightIcon,
  "chevron-up": ChevronUpIcon,
  "circle-check-big": CircleCheckBigIcon,
  "code": CodeIcon,
  "copy": CopyIcon,
  "external-link": ExternalLinkIcon,
  "graduation-cap": GraduationCapIcon,
  "link": LinkIcon,
  "lock": LockIcon,
  "log-out": LogOutIcon,
  "maximize-2": Maximize2Icon,
  "message-circle": MessageCircleIcon,
  "minus": MinusIcon,
  "moon": MoonIcon,
  "pause": PauseIcon,
  "play": PlayIcon,
  "plus": PlusIcon,
  "radio": RadioIcon,
  "send": SendIcon,
  "sun": SunIcon,
  "terminal": TerminalIcon,
  "volume-2": Volume2Icon,
  "volume-x": VolumeXIcon,
  "wifi": WifiIcon,
  "wifi-off": WifiOffIcon,
  "x": XIcon,
} satisfies Record<string, LucideIcon>;

export type IconName = keyof typeof ICONS;

export interface IconProps extends LucideProps {
  name: IconName;
}

/** Renders the Lucide icon `name`; size, colour and the other props go to the icon's svg. */
export function Icon(props: IconProps): JSX.Element {
  const [local, rest] = splitProps(props, ["name"]);
  return <Dynamic component={ICONS[local.name]} {...rest} />;
}
