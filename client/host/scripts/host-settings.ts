// The values the host gives its injected scripts. The host runs each built script inside a
// function whose one parameter, `hostSettings`, holds them as JSON.

export interface PageBridgeSettings {
  window: string;
}

export interface RelaySettings {
  key: string;
}
