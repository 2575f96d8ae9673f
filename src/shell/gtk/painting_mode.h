#pragma once
// How the web engine paints pages. Without a GPU render node, GL is Mesa's software rasteriser:
// the engine's GPU painter then runs its shaders on the CPU, and its compositing draws every frame
// of the window through that rasteriser, which costs far more than painting the page straight
// into the window. A machine without a GPU is given the CPU painter and no compositing.

#include <string>

namespace qlm::shell::gtk {

// Whether `dri_dir` holds a render node ("renderD…"), the device a GPU is reached through.
bool has_render_node(const std::string& dri_dir = "/dev/dri");

// Without a render node in `dri_dir`, asks for the CPU painter and for no compositing; either
// choice already made in the environment is kept. Call before the toolkit or the engine starts
// any thread or process.
void choose_painting_mode(const std::string& dri_dir = "/dev/dri");

}  // namespace qlm::shell::gtk
