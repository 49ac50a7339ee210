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

-- The configuration is upgraded in place: its row and any columns of its own stay as they are.
UPDATE ProjectConfiguration SET schemaVersion = 1.01;
