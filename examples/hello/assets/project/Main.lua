print("Hello from the player")
