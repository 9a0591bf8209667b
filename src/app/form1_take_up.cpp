// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"
#include "app/job_files.h"
#include "fetch/wexws_http.h"

#include <filesystem>

namespace drevolk {
namespace {

bool isWholeFile(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

} // namespace

void Form1::takeUpKeptVideo()
{
    const Job job = *line_.running();
    const std::string mp3Path = mp3PathFor(job.flvPath);
    JobRow* row = lstDownload_.Add(job.flvPath, job.title);
    if (row != nullptr) {
        row->SubItems[1] = job.flvPath;
        row->flvPath = job.flvPath;
        row->mp3Path = mp3Path;
        row->watchPage = job.address;
    }
    controls_.lblTitle.setCaption(job.title);
    if (isWholeFile(job.flvPath)) {
        if (line_.runs(JobStage::Box))
            boxThenConvert(job.flvPath);
        else
            startConversion(job.flvPath);
        return;
    }
    // The FLV goes only once its MP3 is made: the program ended between the two.
    if (line_.runs(JobStage::Conversion) && isWholeFile(mp3Path)) {
        endJob(JobEnd::Converted, {});
        return;
    }
    // Its video is gone: the job starts over from its page.
    while (lstDownload_.Count() > 0)
        lstDownload_.Remove(1);
    moveJob(JobStage::Page);
    Wsc_.geturl(job.address);
}

} // namespace drevolk
