-- Where authorize.lua sends a browser back to; the start script reads the code from the address.
Lib.Web.Response.addHeader("Content-Type", "text/plain")
Lib.Web.Response.writeString("Signed in: you may close this page.")
