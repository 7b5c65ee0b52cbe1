/* The trelink gateway library's interface for host programs (plain C).
 *
 * Every function must be called on the thread that called dllInit; every callback is made on that
 * thread, during an exported call (dllProcessEvents included). A callback may call any function
 * again. Texts are UTF-8, passed as a pointer to zero-terminated bytes followed by a length.
 * Transport ids: 0 ICQ, 1 MSN, 2 AIM, 3 Yahoo.
 *
 * Result codes: 0 done; 1 bad interface version; 2 bad log mode; 3 bad callback count; 7 not
 * initialised or transport not started; 8 already started; 9 not available on that transport;
 * 10 bad argument; 12 null pointer; 13 text longer than its stated length; 15 exception caught. */
#ifndef TRELINK_H
#define TRELINK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The host's callbacks, in slot order: eleven, twelve with authorizationRequestNamed, or thirteen with
 * messageOutcome as well. A text argument is a pointer to a zero-terminated copy, valid only during the
 * call, followed by its length in bytes (the zero not counted). */
typedef void (*ContactAddedProc)(uint32_t networkId, const char* contactId, int32_t contactIdLength,
                                 const char* nick, int32_t nickLength, int32_t status);
typedef void (*ContactProc)(uint32_t networkId, const char* contactId, int32_t contactIdLength);
typedef void (*ContactTextProc)(uint32_t networkId, const char* contactId, int32_t contactIdLength,
                                const char* text, int32_t textLength);
typedef void (*StatusChangedProc)(uint32_t networkId, const char* contactId, int32_t contactIdLength,
                                  int32_t status);
typedef void (*NetworkProc)(uint32_t networkId);
typedef void (*NoticeProc)(uint32_t networkId, int32_t code);
typedef void (*MessageOutcomeProc)(uint32_t networkId, const char* contactId, int32_t contactIdLength,
                                   int32_t written);

typedef struct HostCallbackTable {
    ContactAddedProc contactAdded;
    ContactProc contactRemoved;
    ContactTextProc messageReceived;
    StatusChangedProc statusChanged;
    NetworkProc transportConnected;
    NetworkProc transportDisconnected;
    ContactProc authorizationRequest;
    ContactTextProc nickChanged;
    ContactProc userAddedToIgnorList;
    ContactProc userRemovedFromIgnorList;
    /* Codes: 1 adding a contact failed, 2 nick change failed, 3 removing a contact failed,
     * 4 message not sent, 5 logged in elsewhere, 6 login refused, 7 connection failed or lost,
     * 8 connection lost and no reconnect attempt left, 9 the sign-on was not through in time (see
     * TRELINK_SIGN_ON_LIMIT_MS): the server does not answer (a notice 7 follows, and the transport
     * is started again as after any loss). Why a connection failed, each followed by notice 7 and
     * a restart as after any loss: 10 the server's name was not found; 11 the connection was
     * refused (nothing takes connections at the server's address and port); 12 the connection went
     * quiet (nothing arrived for a minute after a request the server answers had left, a
     * keep-alive, a message or the request that shows one read, or while a unit of the protocol
     * was begun and not finished; or no whole unit of the protocol, whatever it said, had come
     * TRELINK_SEND_MOST_MS after such a request, however bytes still trickled in; or the link
     * stopped acknowledging what was sent);
     * 13 the server closed the connection (or reset it). 14, only to a host that gave 13
     * callbacks: the sign-on is through (the connected notice, then on ICQ, AIM and Yahoo the
     * whole contact list, on MSN the server's answer to the own status or, started offline, the
     * whole list), so the wait before a restart is back to the first. */
    NoticeProc notice;
    /* Read only when dllInit was given 12 callbacks: an authorization request with the contact's
     * friendly name as the text (its id where the network gives no name). When set, it is called
     * in place of authorizationRequest. */
    ContactTextProc authorizationRequestNamed;
    /* Read only when dllInit was given 13 callbacks: the outcome of a message sendMessage took (it
     * returned 0), told once for each such message, on a later call (dllProcessEvents), with the
     * contact as the host named it. written 1: the message was written to a live connection, handed
     * to the socket of a signed-on connection (on ICQ and AIM, and the server has answered a request
     * sent behind it; on MSN, and the switchboard server has acknowledged it).
     * written 0: it failed; it was not written in time (TRELINK_SEND_LIMIT_MS), its connection
     * ended first, or its contact is not on the list. A message waiting for a sign-on, a
     * switchboard or a reconnect has not been written. Messages to one contact (on one transport,
     * named alike) are told in the order they were sent, whatever order the transport settles
     * them in: an outcome known early waits until those sent before it have been told. Those to
     * different contacts may be told in any order. When set, a failed message is told here and
     * by no notice 4. */
    MessageOutcomeProc messageOutcome;
} HostCallbackTable;

/* A transport whose connection fails or is lost (notice 7) while it has reconnect attempts left
 * is started again TRELINK_FIRST_RETRY_MS after the loss; each further restart in a row waits
 * twice as long as the one before, never longer than TRELINK_MOST_RETRY_MS. A sign-on that goes
 * through brings the wait back to the first; a connected notice alone does not. */
#define TRELINK_FIRST_RETRY_MS 2000
#define TRELINK_MOST_RETRY_MS 60000
/* Every start of a transport, the restarts too, has a deadline until its sign-on is complete: the
 * connected notice and then, on ICQ, AIM and Yahoo, the whole contact list, on MSN the server's
 * answer to the own status (started offline, the whole list). The attempt ends as lost, with
 * notices 9 and 7, once nothing has arrived for TRELINK_SIGN_ON_LIMIT_MS since the later of its
 * start and the last byte written leaving, while none still leaves; a slow link that still
 * carries keeps it going, though never longer than TRELINK_SIGN_ON_MOST_MS after its start. */
#define TRELINK_SIGN_ON_LIMIT_MS 60000
#define TRELINK_SIGN_ON_MOST_MS 300000
/* A message sendMessage took fails, and is never written afterwards, once nothing has arrived on
 * its network's connection for TRELINK_SEND_LIMIT_MS since the later of its sending and the last
 * byte written there leaving, while none is still leaving; a slow link that still carries keeps
 * it open, though never longer than TRELINK_SEND_MOST_MS after its sending. Its outcome may then
 * wait for those sent before it to the same contact, which are told by their own sending's most
 * at the latest. */
#define TRELINK_SEND_LIMIT_MS 60000
#define TRELINK_SEND_MOST_MS 300000

/* version 1, logMode 0 (no orbi.log) to 3, callbackCount 11, 12 or 13. */
uint32_t dllInit(int32_t version, int32_t logMode, const HostCallbackTable* callbacks, int32_t callbackCount);
/* Stops every started transport and frees the library; 0 also when it was not initialised. */
uint32_t dllDeinit(void);
uint32_t startTransport(uint32_t id, const char* login, int32_t loginLength, const char* password,
                        int32_t passwordLength, const char* host, int32_t hostLength, int32_t port,
                        int32_t status, int32_t attempts);
uint32_t stopTransport(uint32_t id);
/* 0 started, 1 connected, 2 stop asked while not running, 3 stopped; or 7, 10, 15. */
uint32_t getTransportState(uint32_t id);
/* 1 when started and running, else 0. */
uint32_t isTransportStarted(uint32_t id);
/* 0: the message is taken, and its outcome is told later (messageOutcome; to a host without it,
 * notice 4 when it fails). A message to a contact not on the list fails; a host without
 * messageOutcome hears notice 4 for it during this call, unless the transport is signing on (it
 * waits then, as below). On MSN and AIM a contact
 * the list shows offline is refused at the call: 9, and no outcome follows (notice 4 to a host
 * without messageOutcome).
 * On ICQ, AIM and Yahoo the connected notice comes before the sign-on is through (the contact
 * list follows it). A message sent from the start until then waits, also to a contact not yet
 * known, and goes out when the sign-on completes; it fails then if its contact is not on the
 * list, or before if it runs out of time waiting (TRELINK_SEND_LIMIT_MS, as any message) or the
 * sign-on runs out of time (TRELINK_SIGN_ON_LIMIT_MS) or the connection ends or the transport is
 * stopped first. At most 32 wait: a further one returns 7 and is not sent. */
uint32_t sendMessage(uint32_t id, const char* text, int32_t textLength, const char* contact,
                     int32_t contactLength);
uint32_t changeStatus(uint32_t id, int32_t status);
uint32_t addUser(uint32_t id, const char* contact, int32_t contactLength, const char* nick,
                 int32_t nickLength);
uint32_t removeUser(uint32_t id, const char* contact, int32_t contactLength);
uint32_t authorizationAnswer(uint32_t id, const char* contact, int32_t contactLength, int32_t grant);
uint32_t changeNick(uint32_t id, const char* contact, int32_t contactLength, const char* nick,
                    int32_t nickLength);
uint32_t addUserToIgnorList(uint32_t id, const char* contact, int32_t contactLength);
uint32_t removeUserFromIgnorList(uint32_t id, const char* contact, int32_t contactLength);
/* Non-zero switches keep-alives on (0 off, as after dllInit): ICQ and AIM send one every 60 s, MSN
 * and Yahoo every 180 s, each answered by the server; any whole unit of the protocol received
 * counts as the answer. Nothing arrived for a minute after one left, or no whole unit
 * TRELINK_SEND_MOST_MS after it was sent however bytes still trickle in, ends the connection with
 * notices 12 and 7. */
uint32_t keepAlive(int32_t flag);

/* The pump. dllEventHandle: a descriptor that becomes readable when work is due (-1 while not
 * initialised). dllProcessEvents: serves sockets, posted work and due timers, waiting up to
 * maxWaitMs for them; 0, or 7 while not initialised. */
int32_t dllEventHandle(void);
uint32_t dllProcessEvents(int32_t maxWaitMs);

#ifdef __cplusplus
}
#endif

#endif
