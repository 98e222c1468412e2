-- Template of the message database: an empty file with the current layout.
PRAGMA page_size=1024;
PRAGMA encoding="UTF-8";

CREATE TABLE [DataFormat] ([version] INT NOT NULL DEFAULT 6);

CREATE TABLE [file] (
  [id] INT,
  [offline] INT NOT NULL DEFAULT 0,
  [file_name] TEXT NOT NULL DEFAULT "",
  [file_md5] TEXT NOT NULL DEFAULT "",
  [trans_id] TEXT NOT NULL DEFAULT "",
  [server_expires] INT NOT NULL DEFAULT 0,
  [url] TEXT NOT NULL DEFAULT "",
  [file_path] TEXT NOT NULL DEFAULT "",
  [file_size] INT NOT NULL DEFAULT 0,
  [finished] INT NOT NULL DEFAULT 0,
  [error_type] INT NOT NULL DEFAULT 0);

CREATE TABLE [msg] (
  [id] VARCHAR(32),
  [time] INT64 NOT NULL DEFAULT 0,
  [room_id] VARCHAR(32),
  [from_uid] INT NOT NULL DEFAULT 0,
  [to_uid] INT NOT NULL DEFAULT 0,
  [type] INT NOT NULL DEFAULT 0,
  [text] VARCHAR NOT NULL DEFAULT "",
  [read] INT NOT NULL DEFAULT 0,
  [at_list] VARCHAR NOT NULL DEFAULT "",
  [url] VARCHAR NOT NULL DEFAULT "",
  [version] INT NOT NULL DEFAULT 249);

CREATE TABLE [orgcard] (
  [id] INT,
  [uid] INT,
  [name] VARCHAR NOT NULL DEFAULT "",
  [mobile] VARCHAR(16) NOT NULL DEFAULT "",
  [sex] INT NOT NULL DEFAULT 0,
  [signature] VARCHAR NOT NULL DEFAULT "",
  [photourl] VARCHAR NOT NULL DEFAULT "",
  [telephone] VARCHAR(16) NOT NULL DEFAULT "",
  [position] VARCHAR NOT NULL DEFAULT "",
  [email] VARCHAR NOT NULL DEFAULT "",
  [member_state] INT NOT NULL DEFAULT 0,
  [org_name] VARCHAR NOT NULL DEFAULT "",
  [org_info] VARCHAR NOT NULL DEFAULT "",
  [custom_data] VARCHAR NOT NULL DEFAULT "");

CREATE TABLE [room] (
  [id] VARCHAR(32) PRIMARY KEY,
  [name] VARCHAR NOT NULL DEFAULT "",
  [type] INT NOT NULL DEFAULT 0,
  [active] INT NOT NULL DEFAULT 0,
  [topmost] INT NOT NULL DEFAULT 0,
  [subject] VARCHAR NOT NULL DEFAULT "",
  [description] VARCHAR NOT NULL DEFAULT "",
  [mode] VARCHAR NOT NULL DEFAULT "",
  [level] VARCHAR NOT NULL DEFAULT "",
  [create_time] INT64 NOT NULL DEFAULT 0,
  [alert] INT NOT NULL DEFAULT 0,
  [sync_time] INT64 NOT NULL DEFAULT 0);

CREATE TABLE [room_user] (
  [room_id] VARCHAR,
  [uid] INT,
  [is_admin] INT NOT NULL DEFAULT 0,
  [latest_read] INT64 NOT NULL DEFAULT 0,
  [latest_read_others] INT64 NOT NULL DEFAULT 0);

CREATE TABLE [roomstat] (
  [id] VARCHAR,
  [last_time] INT64 NOT NULL DEFAULT 0,
  [recv_last_time] INT64 NOT NULL DEFAULT 0,
  [recv_last_id] VARCHAR NOT NULL DEFAULT "",
  [last_recved_read] INT64 NOT NULL DEFAULT 0,
  [unread_count] INT NOT NULL DEFAULT 0);

CREATE TABLE [usercard] (
  [id] INT,
  [uid] INT,
  [name] VARCHAR(128) NOT NULL DEFAULT "",
  [mobile] VARCHAR(24) NOT NULL DEFAULT "",
  [sex] INT NOT NULL DEFAULT 0,
  [signature] VARCHAR NOT NULL DEFAULT "",
  [photourl] VARCHAR NOT NULL DEFAULT "");

CREATE INDEX [idx_id] ON [msg] ([id]);
CREATE INDEX [idx_r_t] ON [msg] ([room_id] ASC, [time] DESC);
CREATE INDEX [idx_t] ON [msg] ([time]);
CREATE INDEX [idx_r_tp] ON [room] ([id], [type]);
CREATE INDEX [idx_r_u] ON [room_user] ([room_id], [uid]);
CREATE INDEX [idx_sending] ON [msg] ([from_uid]) WHERE [read]=-2;
CREATE INDEX [idx_own] ON [msg] ([room_id], [time]) WHERE [from_uid]=0;
CREATE INDEX [idx_roomstat] ON [roomstat] ([id]);

INSERT INTO [DataFormat] ([version]) VALUES (6);
