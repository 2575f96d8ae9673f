#pragma once
// How the web engine paints pages. Without a GPU render node, GL is Mesa's software rasteriser
// and the engine's GPU painter runs its shaders on the CPU, which costs far more than its own CPU
// painter: a machine without a GPU is given the CPU painter.

#include <string>

namespace qlm::shell::gtk {

// Whether `dri_dir` holds a render node ("renderD…"), the device a GPU is reached through.
bool has_render_node(const std::string& dri_dir = "/dev/dri");

// Chooses the CPU painter when `dri_dir` has no render node, unless the environment already
// chose. Call before the toolkit or the engine starts any thread or process.
void choose_painting_mode(const std::string& dri_dir = "/dev/dri");

}  // namespace qlm::shell::gtk
