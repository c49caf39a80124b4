#pragma once

// The numbers of the protocol's error answers ("error", beside the "description"): korvexd
// answers with them and the client acts on some of them. docs/protocol.md's table says
// when each comes and whether the connection stays. The numbers the client raises itself
// (9001 ...) never travel; they live with korvex::KorvexError.
namespace korvex::protocol {

enum ErrorNumber : int {
    UnknownClass = 5001,
    UnknownObject = 5002,   // no stored object with that id
    UnknownProperty = 5003,
    UnknownMethod = 5004,
    UnknownQuery = 5005,
    BadArguments = 5006,    // wrong count or type of arguments
    CommandSyntax = 5007,   // an Xecute command line that is not one of the served shapes
    StoreFailure = 5008,    // the store failed; the write was rolled back
    NoCurrentRow = 5009,    // column read before next() or after the end
    UnknownHandle = 5010,   // object or result set handle not open
    TooManyObjects = 5011,  // per-session limit of open handles
    BadRequest = 5012,      // well-formed CBOR that is not a valid request, or a protocol violation
    UnknownNamespace = 5013,
    VersionMismatch = 5014,
    SignOnRefused = 5015,   // unknown user or wrong password: one answer for both
    NotSignedOn = 5016,     // the request needs a signed-on session
    TooManyAttempts = 5017, // sign-on or password look-up refused for a while after failures, or while all checks are busy
    ForeignCompany = 5018,  // the request names a company other than the signed-on one
    NotPermitted = 5019,    // the signed-on user's permission group may not do this
    FilterExists = 5020,    // a new filter's number is taken
    UnknownFilter = 5021,   // no filter of that company, type and number
    FilterChanged = 5022,   // a save expected another change count: someone else saved since
    PublishFailed = 5023,   // the tills' file of an article filter could not be written
    ImportRunning = 5024,   // an import writes now: nothing was written, the write may be asked again
    // The server's own limits and faults count down from the end of the range.
    MemoryExhausted = 5097, // the session's share of the server's memory budget is used up
    TooManySessions = 5098, // the server already serves its maximum of sessions
    InternalError = 5099,   // the service failed in an unexpected way
};

} // namespace korvex::protocol
