// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <cstdint>
#include <string>
#include <string_view>

namespace drevolk {

// The TCP client the page fetcher runs on. Operations keep the control's names (Close, Connect,
// SendData, GetData); the events are the signals Connected, DataArrival, Closed and Error, named
// apart from the operations they would otherwise clash with.
class TcpSocket : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Drops any connection at once; no event is raised for a close asked for here.
    virtual void Close() = 0;
    virtual void setRemotePort(std::int32_t port) = 0;
    virtual void setRemoteHost(const std::string& host) = 0;
    // Opens a connection to the endpoint set above: Connected on success, Error on failure.
    virtual void Connect() = 0;
    // Sends every byte of `data`.
    virtual void SendData(std::string_view data) = 0;
    // Every byte received and not yet taken.
    virtual std::string GetData() = 0;

signals:
    void Connected();
    // `bytesTotal` bytes wait to be taken with GetData.
    void DataArrival(int bytesTotal);
    // The peer closed the connection; every byte it sent has been announced before.
    void Closed();
    // The connection could not be made (in time), or was lost, or the peer fell silent.
    // `description` is readable text.
    void Error(int number, const std::string& description, std::int32_t scode);
};

} // namespace drevolk
