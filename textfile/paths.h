// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Path rules of the safe save, inside textfile/.
namespace TextFile {

// The folder part of a path ("." when there is none) and the name after the last "/".
std::string folderOf(const std::string &path);
std::string nameOf(const std::string &path);

// The file that path finally names, following symbolic links as the kernel does. Raises
// EFCreateError (naming path) for a link that cannot be read, a link that the kernel would
// not follow for this user, or too many links.
std::string finalTarget(const std::string &path);

} // namespace TextFile
