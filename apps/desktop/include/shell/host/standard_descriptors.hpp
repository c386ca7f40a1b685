// standard_descriptors.hpp - standard input, output and error made safe before anything else
// opens a descriptor.
//
// A process started with one of them closed (`2>&-`, `<&-`) hands that number to the next file
// or socket it opens: the display connection taking descriptor 2 would receive every line meant
// for standard error. `main` therefore opens each closed one on /dev/null before anything else.
//
//   shell::open_closed_standard_descriptors();   // first thing in main
#pragma once

namespace shell {

/// shell::open_closed_standard_descriptors
///
/// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null: 0 for reading, 1 and 2 for
/// writing, inherited by child processes like the originals. Open descriptors are left alone.
/// False when one of them stays closed because /dev/null could not be opened.
bool open_closed_standard_descriptors() noexcept;

}  // namespace shell
