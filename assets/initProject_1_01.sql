-- Brings a project database to schema 1.01: one configuration row and the tree of items.

CREATE TABLE IF NOT EXISTS ProjectStructure (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parentId INTEGER,
    type INTEGER NOT NULL DEFAULT 0,
    name TEXT NOT NULL,
    extension TEXT,
    content BLOB,
    deleted INTEGER
);
CREATE INDEX IF NOT EXISTS ProjectStructureByParent ON ProjectStructure (parentId, name, extension);

-- The configuration is rebuilt with typed columns; the start item and cloud system stay.
CREATE TABLE IF NOT EXISTS ProjectConfiguration (schemaVersion, startId, defaultCloudSystemId);
CREATE TEMP TABLE PreviousConfiguration AS
    SELECT startId, defaultCloudSystemId FROM ProjectConfiguration LIMIT 1;
DROP TABLE ProjectConfiguration;
CREATE TABLE ProjectConfiguration (
    schemaVersion REAL NOT NULL,
    startId INTEGER,
    defaultCloudSystemId
);
INSERT INTO ProjectConfiguration (schemaVersion, startId, defaultCloudSystemId)
    SELECT 1.01,
           (SELECT startId FROM PreviousConfiguration),
           (SELECT defaultCloudSystemId FROM PreviousConfiguration);
DROP TABLE PreviousConfiguration;
