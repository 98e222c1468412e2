-- User, friend and organisation database of an account.
CREATE TABLE [DataFormat] ([version] INT);
INSERT INTO [DataFormat] VALUES (6);
CREATE TABLE [user] (
  [id] INT NOT NULL ON CONFLICT FAIL CONSTRAINT [unique] UNIQUE,
  [mobile] VARCHAR(24), [name] VARCHAR(128), [sex] INT, [birthday] VARCHAR(16), [email] VARCHAR(128),
  [telephone] VARCHAR(24), [hobby] VARCHAR, [remark] VARCHAR, [signature] VARCHAR, [photourl] VARCHAR,
  [pinyin] VARCHAR,
  PRIMARY KEY ([id]) ON CONFLICT ABORT);
CREATE TABLE [friend] (
  [uid] INT CONSTRAINT [unique] UNIQUE ON CONFLICT ABORT,
  [subscribe] VARCHAR(10), [ask] VARCHAR(10), [star] INT,
  PRIMARY KEY ([uid]) ON CONFLICT ABORT);
CREATE TABLE [friendinvite] ([uid] INT, [name] VARCHAR, [verify_info] VARCHAR, [recv_time] INT64);
CREATE TABLE [organization] (
  [id] INT NOT NULL CONSTRAINT [unique] UNIQUE,
  [root_grpid] INT, [name] VARCHAR(128), [creator_id] INT,
  [invite_flag] INT NOT NULL DEFAULT 0, [version] INT64 NOT NULL DEFAULT 0, [limit_view_member] INT,
  PRIMARY KEY ([id]));
CREATE TABLE [orggroup] (
  [id] INT CONSTRAINT [unique] UNIQUE, [orgid] INT, [parent] INT, [name] VARCHAR, [version] INT64,
  [location] INT, [pinyin] VARCHAR, [topmost] INT);
CREATE INDEX [orggroup_index] ON [orggroup] ([parent], [id]);
CREATE TABLE [orgmember] (
  [id] INT64, [orgid] INT, [mobile] VARCHAR(24), [name] VARCHAR(128), [sex] INT, [email] VARCHAR,
  [telephone] VARCHAR(24), [position] VARCHAR(128), [uid] INT, [location] INT, [pinyin] VARCHAR,
  [custom_data] VARCHAR,
  PRIMARY KEY ([id] COLLATE BINARY ASC) ON CONFLICT REPLACE);
CREATE INDEX [orgmember_uid] ON [orgmember] ([uid]);
CREATE TABLE [group_member] ([orgid] INT, [grpid] INT, [mid] INT64, [location] INT NOT NULL DEFAULT 0);
CREATE INDEX [group_member_grpid] ON [group_member] ([grpid], [mid]);
CREATE INDEX [group_member_mid] ON [group_member] ([mid]);
CREATE TABLE [org_admin] ([orgid] INT, [admin_id] INT);
CREATE TABLE [orginvite] (
  [orgid] INT, [org_name] VARCHAR(128), [grpid] INT, [grp_name] VARCHAR, [from_uid] INT,
  [from_name] VARCHAR(128), [as_name] VARCHAR, [recv_time] INT64);
