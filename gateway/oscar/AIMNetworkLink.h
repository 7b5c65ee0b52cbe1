#pragma once
// What the reader asks of the transport object that owns it: the connection state, and where to
// report that the connection ended.
class IAIMNetworkLink {
public:
    virtual ~IAIMNetworkLink() = default;

    // 0 running; 1 connection lost; 2 ended by the server; 3 login refused.
    virtual int getState() = 0;
    // Records why the connection ended (one of the values above) and reports it on.
    virtual void disconnected(int reason) = 0;
};
