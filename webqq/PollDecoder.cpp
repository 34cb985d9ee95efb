/*
 * Turns a raw poll reply of the channel server into events by string search instead of a JSON
 * parser. DecodePollReply reads the return code, and only for "0" does it split the reply into one
 * piece per poll_type key. Each piece is decoded by its type, keeping chat, system and kick
 * events. Chat content goes through DecodeContentElements, which strips the JSON quoting, joins
 * the elements, and rewrites pictures and faces into the client's own notation. RecentMessages
 * then filters repeated chat messages, under a mutex, for every caller sharing it.
 */
#include "webqq/PollDecoder.h"

#include <cstdint>

#include "webqq/transport/TextCodec.h"
#include "zuvo/platform/Text.h"

namespace {

constexpr size_t kNone = std::string_view::npos;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool HasAt(std::string_view text, size_t pos, std::string_view prefix) {
  // The pos check keeps substr from throwing; at the very end, only an empty prefix matches.
  return pos <= text.size() && text.substr(pos, prefix.size()) == prefix;
}

// Steps 1-6 of the content decoding in one pass: an escaped quote or backslash becomes the
// plain character, an escaped CR becomes "[br]", the quotes around string elements go, and
// every other escape stays as written.
std::string UnquoteElements(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The loop steps by whole GBK characters, so a trail byte equal to a backslash or quote is never
  // read as one.
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '"' || next == '\\') {
        out.push_back(next);
      } else if (next == 'r') {
        // This mirrors the [br] handling on the sending side.
        out.append("[br]");
      } else {
        out.append(text.substr(i, 2));
      }
      i += 2;
      continue;
    }
    const size_t length = GbkCharLength(text, i);
    // Unescaped quotes are only element delimiters, so they are dropped.
    if (c != '"') out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

// End (just past) of a picture element starting at `pos` with "[" + tag + ",", or kNone.
size_t PictureElementEnd(std::string_view text, size_t pos, std::string_view tag) {
  // body indexes the first character after "[" + tag + ","; for "[cface,x.jpg]" with tag cface, it
  // is 7.
  const size_t body = pos + 1 + tag.size() + 1;
  if (!HasAt(text, pos, "[") || !HasAt(text, pos + 1, tag) || !HasAt(text, body - 1, ",")) return kNone;
  // An object body runs to the first "}]", and any other body to the first "]"; "[cface,x.jpg]"
  // ends at 13, just past its bracket.
  const bool objectForm = body < text.size() && text[body] == '{';
  const size_t end = text.find(objectForm ? "}]" : "]", body);
  return end == kNone ? kNone : end + (objectForm ? 2 : 1);
}

// Offline pictures, custom faces and temporary-session pictures (a pic_id element with its
// image element after it) all become "[图片]".
size_t PictureEnd(std::string_view text, size_t pos) {
  for (std::string_view tag : {"offpic", "cface"}) {
    const size_t end = PictureElementEnd(text, pos, tag);
    if (end != kNone) return end;
  }
  // A pic_id element alone still counts as one picture. When an image element follows it directly,
  // both are consumed.
  size_t end = PictureElementEnd(text, pos, "pic_id");
  if (end == kNone) return kNone;
  const size_t image = PictureElementEnd(text, end, "image");
  return image == kNone ? end : image;
}

constexpr std::string_view kFaceOpen = "[face,";
constexpr std::string_view kFaceClose = "]";

// "[face," + number + "]" at `pos`: the number, else empty.

std::string_view FaceNumber(std::string_view text, size_t pos) {
  if (!HasAt(text, pos, kFaceOpen)) return {};
  const size_t digits = pos + kFaceOpen.size();
  size_t end = digits;
  while (end < text.size() && IsDigit(text[end])) ++end;
  // At least one digit and a closing "]" are needed, so "[face,]" and "[face,1x]" stay text.
  if (end == digits || !HasAt(text, end, kFaceClose)) return {};
  return text.substr(digits, end - digits);
}

std::string ReplacePicturesAndFaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '[') {
      // At each "[", pictures are tried before faces; text that matches neither is copied one GBK
      // character at a time.
      const size_t pictureEnd = PictureEnd(text, i);
      if (pictureEnd != kNone) {
        out.append("[图片]");
        i = pictureEnd;
        continue;
      }
      const std::string_view face = FaceNumber(text, i);
      if (!face.empty()) {
        out.append("[/").append(face).append("]");
        // Skips "[face,", the digits and "]", which is 9 characters for "[face,14]".
        i += kFaceOpen.size() + face.size() + kFaceClose.size();
        continue;
      }
    }
    const size_t length = GbkCharLength(text, i);
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

// The first "]" or "}" at or after `from` that closes nothing opened after `from`, skipping
// strings; kNone when the text ends first.
size_t UnmatchedClose(std::string_view text, size_t from) {
  // Brackets and braces share one depth counter; a closer's kind is not matched to its opener.
  int depth = 0;
  bool inString = false;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Inside a string, a backslash skips the next character, so an escaped quote does not end
      // the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') ++depth;
    else if ((c == ']' || c == '}') && depth-- == 0) return i;
  }
  return kNone;
}

// The raw elements after the font element of an event's content array; empty when the event
// has no font element (such messages are not delivered) or the array does not close.
bool ContentElements(std::string_view piece, std::string_view* elements) {
  constexpr std::string_view kFont = "\"font\",{";
  const size_t font = piece.find(kFont);
  // No font key means no chat content, so the function returns false and the event is dropped.
  if (font == kNone) return false;
  *elements = {};
  // The search starts inside the font object, so the first unmatched closer is that object's "}".
  const size_t fontObjectClose = UnmatchedClose(piece, font + kFont.size());
  // Each malformed shape below returns true with no elements, so the event is still decoded, with
  // empty text.
  if (fontObjectClose == kNone) return true;
  const size_t fontObjectEnd = fontObjectClose + 1;
  if (!HasAt(piece, fontObjectEnd, "]")) return true;
  if (!HasAt(piece, fontObjectEnd + 1, ",")) return true;  // nothing after the font
  // Skips the "]," after the font object; the remaining elements start here.
  const size_t start = fontObjectEnd + 2;
  // The content array is the font element's parent: it ends at the first unmatched "]".
  const size_t end = UnmatchedClose(piece, start);
  if (end != kNone) *elements = piece.substr(start, end - start);
  return true;
}

struct ChatKindRow {
  std::string_view pollType;
  int32_t kind;
  std::string_view sourceKey;
  std::string_view senderKey;
};

// For each chat poll type, these are the key whose value identifies the conversation and the key
// of the writer. In a friend message, both keys are the same.
const ChatKindRow kChatKinds[] = {
    {"message", kKindFriend, "\"from_uin\":", "\"from_uin\":"},
    {"group_message", kKindGroup, "\"from_uin\":", "\"send_uin\":"},
    {"sess_message", kKindTemporary, "\"id\":", "\"from_uin\":"},
    {"discu_message", kKindDiscussion, "\"did\":", "\"send_uin\":"},
};

std::string NumberAfter(std::string_view piece, std::string_view key) {
  // The raw text between the key and the next comma, for example 3001 from "from_uin":3001,.
  return TextBetween(piece, key, ",");
}

bool DecodeChat(std::string_view piece, const ChatKindRow& row, PollEvent* event) {
  std::string_view elements;
  if (!ContentElements(piece, &elements)) return false;
  event->type = PollEventType::Chat;
  event->chat.kind = row.kind;
  event->chat.source = NumberAfter(piece, row.sourceKey);
  event->chat.sender = NumberAfter(piece, row.senderKey);
  // Unicode escapes are resolved before the element quoting is removed.
  event->chat.content = DecodeContentElements(UnescapeUnicode(elements));
  event->msgId = NumberAfter(piece, "\"msg_id\":");
  event->seq = NumberAfter(piece, "\"seq\":");
  return true;
}

bool DecodeEvent(std::string_view piece, PollEvent* event) {
  // The first poll_type in the piece decides the type, and each piece starts with it.
  const std::string pollType = TextBetween(piece, "\"poll_type\":\"", "\"");
  for (const ChatKindRow& row : kChatKinds) {
    if (pollType == row.pollType) return DecodeChat(piece, row, event);
  }
  if (pollType == "system_message") {
    event->type = PollEventType::System;
    event->system.account = NumberAfter(piece, "\"account\":");
    event->system.fromUin = NumberAfter(piece, "\"from_uin\":");
    event->system.message = UnescapeUnicode(TextBetween(piece, "\"msg\":\"", "\""));
    return true;
  }
  if (pollType == "kick_message") {
    event->type = PollEventType::Kick;
    event->kickReason = UnescapeUnicode(TextBetween(piece, "\"reason\":\"", "\""));
    return true;
  }
  return false;  // group notices, status changes, tips, input notices: not handled
}

std::string RetcodeOf(std::string_view reply) {
  constexpr std::string_view kKey = "\"retcode\":";
  const size_t at = reply.find(kKey);
  if (at == kNone) return {};
  size_t end = at + kKey.size();
  // One leading minus is kept, so "retcode":-1 gives "-1"; a missing key gives empty text.
  if (end < reply.size() && reply[end] == '-') ++end;
  while (end < reply.size() && IsDigit(reply[end])) ++end;
  return std::string(reply.substr(at + kKey.size(), end - at - kKey.size()));
}

}  // namespace

// For "aa",["face",14]," " the steps give aa,[face,14], then aa[face,14] after both joins, then
// aa[/14] once the face is rewritten and the single trailing blank is removed.
std::string DecodeContentElements(std::string_view elements) {
  std::string text = UnquoteElements(elements);
  GbkReplaceAll(&text, ",[", "[");
  GbkReplaceAll(&text, "],", "]");
  text = ReplacePicturesAndFaces(text);
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string_view> SplitPollEvents(std::string_view reply) {
  constexpr std::string_view kKey = "\"poll_type\":\"";
  std::vector<std::string_view> pieces;
  // Text before the first poll_type key belongs to no event and is skipped.
  size_t at = reply.find(kKey);
  while (at != kNone) {
    const size_t next = reply.find(kKey, at + kKey.size());
    // The views point into reply, which must outlive them; the last piece runs to the end of the
    // reply.
    pieces.push_back(reply.substr(at, next == kNone ? kNone : next - at));
    at = next;
  }
  return pieces;
}

PollReply DecodePollReply(std::string_view reply) {
  PollReply decoded;
  decoded.retcode = RetcodeOf(reply);
  // Any other code, including an empty one, returns with no events.
  if (decoded.retcode != "0") return decoded;
  for (std::string_view piece : SplitPollEvents(reply)) {
    PollEvent event;
    // Unhandled or malformed events are left out; the rest keep reply order.
    if (DecodeEvent(piece, &event)) decoded.events.push_back(std::move(event));
  }
  return decoded;
}

void RecentMessages::Insert(const std::string& key) {
  // An existing key is neither re-added nor moved, so order_ and known_ hold the same keys and
  // eviction is first in, first out.
  if (!known_.insert(key).second) return;
  order_.push_back(key);
  // The push can exceed capacity by one; the oldest key then leaves both containers.
  if (order_.size() > capacity_) {
    known_.erase(order_.front());
    order_.pop_front();
  }
}

bool RecentMessages::RememberIfNew(const PollEvent& event) {
  // Only chat events are filtered; every other event passes and is never stored.
  if (event.type != PollEventType::Chat) return true;
  const std::string prefix = std::to_string(event.chat.kind) + "|" + event.chat.source + "|";
  std::string keys[2];
  // With kind 1, source 3001, msg_id 55 and seq 7, the keys are "1|3001|m55" and "1|3001|s7". The
  // m and s prefixes keep a msg_id and a seq with equal digits apart.
  if (!event.msgId.empty()) keys[0] = prefix + "m" + event.msgId;
  if (!event.seq.empty()) keys[1] = prefix + "s" + event.seq;
  // The lock covers both the check and the inserts, so two poll chains cannot both accept one
  // message.
  MutexLock lock(mutex_);
  for (const std::string& key : keys) {
    // All keys are checked before any is stored. An event with neither value has no keys, so it
    // always passes.
    if (!key.empty() && known_.count(key)) return false;
  }
  for (const std::string& key : keys) {
    if (!key.empty()) Insert(key);
  }
  return true;
}
