#pragma once
// Settings fixed at build time.

#include <string_view>

namespace qlm::app {

struct WindowSettings {
  std::string_view label = "main";
  std::string_view title = "Quillmont";
  int width = 1440;
  int height = 900;
  int min_width = 1000;
  int min_height = 600;
  // The client's default (dark) background: the window shows it from the moment it maps, so there
  // is no grey or white flash while the web engine starts and the page loads.
  std::string_view background = "#0f0f14";
};

struct AppSettings {
  std::string_view product_name = "QLM Student";
  std::string_view version = QLM_VERSION;
  std::string_view identifier = "com.quillmont.student";
  std::string_view package_name = "qlm-student";
  std::string_view description = "Quillmont Student App";
  std::string_view author = "Quillmont";
  // The client's private origin; stable across versions so stored page data persists.
  std::string_view app_origin = "qlm://localhost";
  std::string_view dev_server_url = "http://127.0.0.1:1422/";
  bool use_dev_server = QLM_DEV_SERVER;
  bool local_cloud = QLM_LOCAL_CLOUD;
  WindowSettings window;
};

}  // namespace qlm::app
