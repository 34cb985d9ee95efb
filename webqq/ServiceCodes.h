// The numbers the protocol client, the robot engine, the plug-in host and the shell share,
// named once. The plug-in contract (pluginhost/zpl.h) repeats the message kinds in plain C
// under its own names with the same values; the plug-in host checks that they agree.
#pragma once

#include <cstdint>

// Message kinds of chat events, queue items, view lines and sends.
enum MessageKind : int32_t {
  kKindFriend = 0,
  kKindGroup = 1,
  kKindTemporary = 2,
  kKindDiscussion = 3,
};

// Presence statuses. A login may choose kStatusOnline to kStatusHidden; kStatusOffline is
// only ever a session state.
enum PresenceStatus : int32_t {
  kStatusOnline = 0,
  kStatusCallMe = 1,
  kStatusAway = 2,
  kStatusBusy = 3,
  kStatusSilent = 4,
  kStatusHidden = 5,
  kStatusOffline = 6,
};

// What the number lookup is asked for: the QQ number of a uin, or the group number of a
// group code (of a group, or of the group a temporary session came through). Any other
// value answers the id itself: a discussion's did is its own number.
enum NumberLookupType : int32_t {
  kNumberOfUin = 0,
  kNumberOfGroupCode = 1,
  kNumberOfSessionGroupCode = 2,
};

// Fields of a stranger-info query.
enum StrangerField : int32_t { kStrangerNickname = 0, kStrangerLocation = 1 };
