// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/followed_readings.h"

namespace drevolk {

// The output is read with writeback started, so what has been read heads to the disk meanwhile.
FollowedReadings::FollowedReadings(int sourceFd, bool sourceWhole, int outputFd)
    : source_(sourceFd), output_(outputFd, GrowingFile::Writeback::Start)
{
    if (sourceWhole)
        source_.whole();
}

// `stopped_` is set and both files are stopped, which wakes waiting reads. Only then are the
// threads joined, so this does not wait for the files' ends.
FollowedReadings::~FollowedReadings()
{
    stopped_ = true;
    source_.stop();
    output_.stop();
    join();
}

void FollowedReadings::start(std::function<void()> readSource, std::function<void()> readOutput)
{
    sourceReading_ = std::thread(std::move(readSource));
    outputReading_ = std::thread(std::move(readOutput));
}

// Both files are declared whole rather than stopped, so each thread reads to the end before `join`
// returns.
void FollowedReadings::finish()
{
    source_.whole();
    output_.whole();
    join();
}

void FollowedReadings::join()
{
    for (std::thread* reading : {&sourceReading_, &outputReading_})
        if (reading->joinable())
            reading->join();
}

} // namespace drevolk
