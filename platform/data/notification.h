#pragma once
// The codes a data server sends its clients (the windows attached to it)
// through their NOTIFY method, with a code and an optional description.

namespace platform::data {

inline constexpr int kNotifyFieldChange = -1;    // a field of the current record changed; description: its symbol
inline constexpr int kNotifyClose = 0;           // the server is closing
inline constexpr int kNotifyCompletion = 1;      // an operation completed (a commit)
inline constexpr int kNotifyIntentToMove = 2;    // the record pointer is about to move; a false answer refuses it
inline constexpr int kNotifyRecordChange = 3;    // the record pointer has moved (or the record was read again)
inline constexpr int kNotifyGoBottom = 4;        // moved to the last record
inline constexpr int kNotifyGoTop = 5;           // moved to the first record
inline constexpr int kNotifyDelete = 6;          // the current record was deleted
inline constexpr int kNotifyAppend = 7;          // a record was appended
inline constexpr int kNotifyFileChange = 10;     // the table as a whole changed (order, filter, indexes)
inline constexpr int kNotifyRelationChange = 20;  // a related table moved
inline constexpr int kNotifyClearRelation = 25;   // relations were cleared

}  // namespace platform::data
