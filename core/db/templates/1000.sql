-- Account database of the installation.
CREATE TABLE [DataFormat] ([version] INT);
INSERT INTO [DataFormat] VALUES (6);
CREATE TABLE [account] ([uid] INT, [mobile] VARCHAR(24), [password] VARCHAR(16), [option] INT, [last_time] INT64);
CREATE TABLE [reservedmsgs] ([uid] INT, [msg] VARCHAR, [index] INT);
CREATE TABLE [variable] ([name] VARCHAR(32), [value] VARCHAR);
INSERT INTO [variable] VALUES ('version', '2.1.3');
INSERT INTO [variable] VALUES ('upgrade_url', NULL);
