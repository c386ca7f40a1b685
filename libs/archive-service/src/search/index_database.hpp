// index_database.hpp - the index database's schema and the two ways its connections are opened.
//
// The writer's connection creates the file and the schema; each searcher opens its own
// read-only connection beside it. Both wait out a busy database for the same time.
#pragma once

#include <array>
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "sqlite/sqlite_connection.hpp"

namespace service {

inline constexpr int kIndexWriterOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
inline constexpr int kIndexReaderOpenFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
inline constexpr std::chrono::milliseconds kIndexBusyTimeout{5000};

/// The schema batch, run as one text. Its line breaks and the blanks that open its lines are
/// kept as they are: the CREATE statements are stored in the database with them. The log is
/// copied back into the database every 8,000 pages (32 MB) rather than every 1,000: the pages
/// that the batches write again and again (the ends of the tables, the full-text table's
/// segments and their merges) are then copied once per checkpoint instead of many times over.
///
/// `address_fts` holds the sender and recipients of `fts` again, as the same texts. A search by
/// those fields alone matches there: a prefix in `fts` gathers every term it begins in every
/// column, subjects and bodies included, before the column filter drops most of them, and a
/// short prefix ("7" of "Sender 7") begins thousands of numbers and words of the text. Names and
/// addresses make a far smaller list. Nothing ranks the matches, so the table keeps no column
/// sizes.
inline constexpr const char* kIndexSchema =
    "PRAGMA journal_mode=WAL;\n"
    "             PRAGMA synchronous=OFF;\n"
    "             PRAGMA temp_store=MEMORY;\n"
    "             PRAGMA cache_size=-4000;\n"
    "             PRAGMA wal_autocheckpoint=8000;\n"
    "             CREATE TABLE docs(\n"
    "               nid INTEGER PRIMARY KEY, folder INTEGER NOT NULL, folder_path TEXT NOT NULL,\n"
    "               kind TEXT NOT NULL, subject TEXT NOT NULL, sender TEXT NOT NULL,\n"
    "               date INTEGER, has_att INTEGER NOT NULL);\n"
    "             CREATE INDEX docs_date ON docs(date);\n"
    "             CREATE INDEX docs_att_date ON docs(has_att, date);\n"
    "             CREATE VIRTUAL TABLE fts USING fts5(\n"
    "               subject, sender, recipients, body, attachments,\n"
    "               content='', tokenize='unicode61 remove_diacritics 2');\n"
    "             CREATE VIRTUAL TABLE address_fts USING fts5(\n"
    "               sender, recipients,\n"
    "               content='', columnsize=0, tokenize='unicode61 remove_diacritics 2');";

/// The full-text table's tokenizer and its arguments, as the schema names them, for code that
/// tokenizes the way the table does.
inline constexpr const char* kFtsTokenizerName = "unicode61";
inline constexpr std::array<const char*, 2> kFtsTokenizerArguments{"remove_diacritics", "2"};
static_assert(std::string_view(kIndexSchema).find("tokenize='unicode61 remove_diacritics 2'") != std::string_view::npos,
              "the tokenizer constants must say what the schema says");

/// service::create_index_schema
///
/// Deletes the files of an earlier run, creates the database at `db_path` and runs the schema
/// batch. Returns the read-write connection, or SQLite's message (the connection is closed).
[[nodiscard]] std::expected<sqlite::Connection, std::string> create_index_schema(const std::filesystem::path& db_path);

/// The read-only connection of a searcher, with temporary storage in memory. Error: SQLite's
/// message (the connection is closed).
[[nodiscard]] std::expected<sqlite::Connection, std::string> open_index_reader(const std::filesystem::path& db_path);

}  // namespace service
