-- A worker: runs in a session of its own on a thread of its own. It waits for its job
-- (the thread to answer to and a number), works it out and sends the answer back.
local Thread = Lib.Sys.VM.Thread._
local job = Thread.readMessage(true)
local sum = 0
for i = 1, job.n do
  sum = sum + i * i
end
Lib.Sys.sleep(0.05 * job.id)
job.replyTo:sendMessage({ id = job.id, n = job.n, result = sum })
