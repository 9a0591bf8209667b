// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/desktop_reachability.h"
#include "app/form1.h"
#include "common/network_wait.h"
#include "common/wait_clock.h"
#include "convert/posix_process_launcher.h"
#include "download/curl_async_read.h"
#include "download/down_youtube.h"
#include "fetch/system_tcp_socket.h"
#include "fetch/wexws_http.h"

namespace drevolk {

// The components the window drives, each on its real platform facility.
struct RealComponents {
    explicit RealComponents(MessageBox& messageBox)
        : Wsc(socket, pageWait), readFacility({}, clock, desktop),
          downYouTube(readFacility, messageBox)
    {
    }

    Form1Components lend() { return {Wsc, downYouTube, converterLauncher}; }

    // The page fetch and the downloads wait for the network on the same clock and desktop.
    SteadyWaitClock clock;
    DesktopReachability desktop;
    NetworkWait pageWait{clock, desktop};
    SystemTcpSocket socket;
    WexwsHTTP Wsc;
    CurlAsyncRead readFacility;
    DownYouTube downYouTube;
    PosixProcessLauncher converterLauncher;
};

} // namespace drevolk
