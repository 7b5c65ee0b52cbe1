#pragma once
// What a request the server answers was sent for: a connection that ends because its answer never
// came says which, so a lost message is not logged as a lost keep-alive.
enum class AwaitedAnswer {
    // A keep-alive, or the request sent behind one that the server answers.
    KeepAlive,
    // The server's word that it has a message: its acknowledgement, or the answer to the request
    // sent behind it.
    Message,
};
