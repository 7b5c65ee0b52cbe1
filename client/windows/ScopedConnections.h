#pragma once
// Connections cut when their holder goes: a window keeps them as a member, so that signals
// its controls send while its base class tears them down never reach the half-gone window.
#include <QMetaObject>
#include <QObject>

#include <vector>

class TScopedConnections {
public:
    TScopedConnections() = default;
    TScopedConnections(const TScopedConnections&) = delete;
    TScopedConnections& operator=(const TScopedConnections&) = delete;
    ~TScopedConnections() {
        for (const QMetaObject::Connection& c : connections_)
            QObject::disconnect(c);
    }
    void Add(QMetaObject::Connection Connection) { connections_.push_back(std::move(Connection)); }

private:
    std::vector<QMetaObject::Connection> connections_;
};
