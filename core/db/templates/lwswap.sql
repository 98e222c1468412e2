-- The work-item outbox: works posted but not yet accepted by the server.
CREATE TABLE [work] (
  [myworkid] VARCHAR(32),
  [type] int NOT NULL DEFAULT 0,
  [status] int NOT NULL DEFAULT 0,
  [error] int NOT NULL DEFAULT 0,
  [errmsg] TEXT NOT NULL DEFAULT '',
  [ctime] INT64 NOT NULL DEFAULT 0,
  PRIMARY KEY ([myworkid])) WITHOUT ROWID;
CREATE TABLE [attributes] (
  [myworkid] VARCHAR(32),
  [masterid] VARCHAR(32),
  [attrid] int NOT NULL DEFAULT 0,
  [strval] text NOT NULL DEFAULT '');
CREATE UNIQUE INDEX [unique_key] ON [attributes] ([myworkid], [masterid], [attrid]);
CREATE TABLE [reply] (
  [myworkid] VARCHAR(32),
  [myreplyid] VARCHAR(32),
  [status] int NOT NULL DEFAULT 0,
  [ctime] INT64 NOT NULL DEFAULT 0,
  PRIMARY KEY ([myreplyid])) WITHOUT ROWID;
