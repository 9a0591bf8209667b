// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/contact_failure.h"
#include "common/network_wait.h"
#include "fetch/header_table.h"
#include "fetch/tcp_socket.h"

#include <QObject>
#include <cstdint>
#include <string>
#include <variant>

namespace drevolk {

// Fetches one page at a time with a fixed HTTP/1.0 GET over a TcpSocket. The body is collected in
// the process's text accumulator and handed over in `filedata` when the server closes the
// connection; a length line is reported, never trusted to end the fetch. Given a NetworkWait, a
// fetch that cannot reach the site (no route, no name, refused, no connection in time, cut or
// silent before its header block was whole) waits for the network and asks again, instead of
// failing; an answer of the site still decides at once.
class WexwsHTTP : public QObject {
    Q_OBJECT
public:
    // The empty value, the number 0 from the moment of connection, or the text of the length line.
    using FileSizeValue = std::variant<std::monostate, std::int32_t, std::string>;
    // The most a header block may take, its blank line included.
    static constexpr std::size_t HeaderBlockLimit = 64 * 1024;

    explicit WexwsHTTP(TcpSocket& ws, QObject* parent = nullptr);
    WexwsHTTP(TcpSocket& ws, NetworkWait& networkWait, QObject* parent = nullptr);

    // Starts fetching `address`, dropping any fetch under way. A port text that is not a number
    // ends in httpError instead of a connection.
    void geturl(const std::string& address);
    // A fetch that waits for the network asks no more.
    void stopWaiting();

    std::string URL;
    // Body characters counted so far; one less than the body bytes received.
    std::int32_t totalbytesreceived = 0;
    FileSizeValue FileSize;
    std::string ResponseHeaderString;
    std::string filedata;
    std::string ResponseCode;

    // FileSize as the window prints it: "0", the length line's text, or "".
    std::string FileSizeText() const;

    const std::string& RemoteHost() const { return remoteHost_; }
    void setRemoteHost(const std::string& host) { remoteHost_ = host; }
    const std::string& RemotePort() const { return remotePort_; }
    void setRemotePort(const std::string& port) { remotePort_ = port; }

signals:
    void ProgressChanged(std::int32_t bytesreceived);
    void RequestComplete();
    void httpError(const std::string& errmsg, const std::string& Scode);
    // The site could not be reached, for `reason`; the page is asked for again in `nextTryMs`,
    // or as soon as the network is back.
    void waitingForNetwork(const std::string& reason, std::int64_t nextTryMs);

private:
    void ws_Connect();
    void ws_DataArrival(int bytesTotal);
    void ws_Close();
    void ws_Error(int number, const std::string& description, std::int32_t scode);
    // Holds arrivals until the header block is whole, then takes them as one first arrival.
    void holdHeaderBlock(std::string arrival, int bytesTotal);
    void takeHeaderBlock(const std::string& arrival, std::size_t blankLine,
                         std::int32_t bytesTotal);
    bool collect(std::string_view body);
    // Ends the fetch with `errmsg`, dropping the connection and the text collected.
    void abandon(const std::string& errmsg);
    // Opens the connection for the fetch of URL.
    void connectToHost();
    // Waits for the network, when this fetch may and has not waited long enough to give up.
    bool waitedForNetwork(const std::string& reason, ContactFailure::Break how);

    TcpSocket& ws_;
    NetworkWait* networkWait_ = nullptr;
    // The fetch's host, and whether its connection was made.
    std::string host_;
    bool connected_ = false;
    HeaderTable headers_;
    // Set once a header block has been taken: a first arrival with a single body byte leaves the
    // counter at 0, which must not make the next arrival a header block.
    bool headerTaken_ = false;
    // The arrivals so far of a header block not yet whole, and the sum of their byte counts.
    std::string heldArrivals_;
    std::int64_t heldBytesTotal_ = 0;
    std::string remoteHost_;
    std::string remotePort_ = "80";
};

} // namespace drevolk
