-- Counts the primes up to job.limit in ten steps, posting the progress after each step and the
-- count at the end. It runs in a session of its own: it sees only what the messages carry.
local job = Lib.Sys.VM.Thread._.readMessage(true)
local steps, primes = 10, 0
for step = 1, steps do
  for n = (step - 1) * job.limit / steps + 1, step * job.limit / steps do
    local prime = n > 1
    for d = 2, math.floor(math.sqrt(n)) do
      if n % d == 0 then
        prime = false
        break
      end
    end
    if prime then primes = primes + 1 end
  end
  job.replyTo:sendMessage({progress = step / steps})
end
job.replyTo:sendMessage({done = true, primes = primes})
