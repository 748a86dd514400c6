#pragma once

// The control channel between the stand-in service manager and a service process it started:
// a stream socket whose descriptor number the service finds in LUMVIK_SCM_FD. Messages are
// lines of text.
//   manager -> service:  "START <name>[\t<argument>]...\n"   once, to start the service
//                        "CONTROL <code>\n"                    a control for the handler
//   service -> manager:  "STATUS <type> <state> <accepted> <exit> <specific> <checkpoint> <hint>\n"
//                        "ANSWER <code> <result>\n"            the handler's answer
namespace lumvik::standin {

inline constexpr const char* kChannelVariable = "LUMVIK_SCM_FD";
inline constexpr int kErrorServiceControllerConnect = 1063;
inline constexpr int kErrorServiceCannotAcceptControl = 1061;
inline constexpr const char* kServiceControllerConnectText =
    "The service process could not connect to the service controller.";

}  // namespace lumvik::standin
