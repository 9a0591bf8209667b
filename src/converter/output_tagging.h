// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/staged_output.h"
#include "tag/mp3_tags.h"

#include <memory>
#include <string>

namespace drevolk {

// Gives the made output, still without its name, its title and source: a tagged copy is staged
// beside it and stands in its place. An MP3 that cannot carry them stays as it is, and `notice`
// says why. Null, with `error` set, when the copy could not be written (a full disk): the made
// output is dropped with it.
std::unique_ptr<StagedOutput> tagOutput(std::unique_ptr<StagedOutput> made,
                                        const std::string& output, const Mp3Tags& tags,
                                        std::string& notice, std::string& error);

} // namespace drevolk
